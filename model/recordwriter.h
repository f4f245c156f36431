#pragma once

#include <QByteArray>
#include <QDataStream>

namespace ZuaRestHandler {

// Writes the records' byte formats: big-endian QDataStream in the encoding of
// Qt 4.8, which the clients read (Qt 5's own would widen every QDate to eight
// bytes).
class RecordWriter
{
public:
    RecordWriter();
    Q_DISABLE_COPY(RecordWriter)

    template<typename T>
    RecordWriter &operator<<(const T &value)
    {
        mStream << value;
        return *this;
    }

    // A nested block: its 32-bit length, then its bytes.
    void writeBlock(const QByteArray &block);

    const QByteArray &bytes() const { return mBytes; }

private:
    QByteArray mBytes;
    QDataStream mStream;
};

} // namespace ZuaRestHandler
