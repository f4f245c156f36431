/*
 * Wraps its own copy of the input bytes in a QDataStream set to Qt 4.8's format and guards every
 * read. String and byte-array lengths are checked against the bytes that remain before QDataStream
 * reads them, and nested blocks are cut to the available bytes. Every failure is recorded as the
 * stream's ReadPastEnd status, and ok() then turns all later reads into no-ops.
 */
#include "model/recordreader.h"

#include <QDate>
#include <QString>
#include <QtEndian>

#include <algorithm>

namespace ZuaRestHandler {

// The stream reads mBytes, which is declared before mStream and is therefore built first, so the
// reader depends on no array the caller still holds.
RecordReader::RecordReader(const QByteArray &bytes)
    : mBytes(bytes)
    , mStream(mBytes)
{
    // This must match RecordWriter's version, or QDate and other types would be decoded in a
    // different layout from the one written.
    mStream.setVersion(QDataStream::Qt_4_8);
}

qint64 RecordReader::remaining() const
{
    return mStream.device()->bytesAvailable();
}

bool RecordReader::nextLengthFits()
{
    // peek leaves the read position unchanged, so QDataStream then reads the same length prefix
    // itself when the check passes.
    const QByteArray head = mStream.device()->peek(sizeof(quint32));
    if (head.size() < int(sizeof(quint32))) {
        mStream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    // For example, a prefix declaring 1000 bytes with only 10 bytes after it fails here, before
    // QDataStream acts on that length. The null marker is let through because it is followed by no
    // data.
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    if (length != 0xffffffffu && qint64(length) > remaining() - qint64(sizeof(quint32))) {
        mStream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}

RecordReader &RecordReader::operator>>(QString &value)
{
    if (ok() && nextLengthFits())
        mStream >> value;
    return *this;
}

RecordReader &RecordReader::operator>>(QByteArray &value)
{
    if (ok() && nextLengthFits())
        mStream >> value;
    return *this;
}

RecordReader &RecordReader::operator>>(QDate &value)
{
    return readPlain(value);
}

QByteArray RecordReader::readBlock()
{
    quint32 length = 0;
    *this >> length;
    if (!ok())
        return QByteArray();
    // A declared length of 100 with 40 bytes left returns those 40 bytes and then marks the stream
    // failed, so the caller still gets the partial block.
    const qint64 available = std::min<qint64>(length, remaining());
    QByteArray block(int(available), Qt::Uninitialized);
    mStream.readRawData(block.data(), block.size());
    if (available < qint64(length))
        mStream.setStatus(QDataStream::ReadPastEnd);
    return block;
}

QLocale::Language RecordReader::toLanguage(qint32 value)
{
    if (value < 0 || value > QLocale::LastLanguage)
        return QLocale::C;
    return QLocale::Language(value);
}

QLocale::Country RecordReader::toCountry(qint32 value)
{
    if (value < 0 || value > QLocale::LastCountry)
        return QLocale::AnyCountry;
    return QLocale::Country(value);
}

} // namespace ZuaRestHandler
