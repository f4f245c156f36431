#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QLocale>

class QDate;
class QString;

namespace ZuaRestHandler {

// Reads the records' byte formats (see RecordWriter) from bytes that come
// from outside and may be short, corrupt or hostile. No length or count is
// trusted beyond the bytes that are actually left, and after the first
// failure nothing more is read, so later fields keep their defaults instead
// of being parsed from misaligned bytes.
class RecordReader
{
public:
    explicit RecordReader(const QByteArray &bytes);
    Q_DISABLE_COPY(RecordReader)

    // True while every read so far found complete, well-formed data.
    bool ok() const { return mStream.status() == QDataStream::Ok; }
    bool atEnd() const { return mStream.atEnd(); }

    RecordReader &operator>>(QString &value);
    RecordReader &operator>>(QByteArray &value);
    RecordReader &operator>>(QDate &value);
    RecordReader &operator>>(bool &value) { return readPlain(value); }
    RecordReader &operator>>(qint16 &value) { return readPlain(value); }
    RecordReader &operator>>(qint32 &value) { return readPlain(value); }
    RecordReader &operator>>(quint32 &value) { return readPlain(value); }

    // A nested block: its 32-bit length, then that many bytes. A length
    // beyond the remaining input yields only what is there and fails.
    QByteArray readBlock();

    // Enumeration values that Qt does not know fall back to the defaults of
    // the records, so that no lookup with them runs outside Qt's tables.
    static QLocale::Language toLanguage(qint32 value);
    static QLocale::Country toCountry(qint32 value);

private:
    template<typename T>
    RecordReader &readPlain(T &value)
    {
        if (ok())
            mStream >> value;
        return *this;
    }
    // Checks the 32-bit length ahead of a string or byte array against the
    // bytes left after it; 0xffffffff marks a null value.
    bool nextLengthFits();
    qint64 remaining() const;

    QByteArray mBytes;
    QDataStream mStream;
};

} // namespace ZuaRestHandler
