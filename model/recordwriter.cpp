/*
 * Collects serialised values in an in-memory QDataStream using Qt 4.8's format, with
 * length-prefixed nested blocks.
 */
#include "model/recordwriter.h"

namespace ZuaRestHandler {

RecordWriter::RecordWriter()
    : mStream(&mBytes, QIODevice::WriteOnly)
{
    mStream.setVersion(QDataStream::Qt_4_8);
}

void RecordWriter::writeBlock(const QByteArray &block)
{
    mStream << quint32(block.size());
    mStream.writeRawData(block.constData(), block.size());
}

} // namespace ZuaRestHandler
