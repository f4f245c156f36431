#pragma once

#include <QByteArray>
#include <QDataStream>

// The reference for the records' byte formats: Qt's own QDataStream in the
// Qt 4.8 encoding, writing the primitive fields in the documented order.
template<typename Write>
QByteArray qt48Bytes(Write write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    write(out);
    return bytes;
}

// Hand-computed fixtures; blanks only group the fields for the reader.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
