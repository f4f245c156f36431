/*
 * A Contact is written with RecordWriter as its address, then preferred, then verified, and the
 * bytes constructor reads them back in the same order. The reader's status becomes *ok. Equality
 * compares all three fields.
 */
#include "model/contact.h"

#include "model/recordreader.h"
#include "model/recordwriter.h"

namespace ZuaRestHandler {

Contact::Contact(const QString &address, bool preferred, bool verified)
    : address(address)
    , preferred(preferred)
    , verified(verified)
{
}

Contact::Contact(const QByteArray &bytes, bool *ok)
{
    RecordReader in(bytes);
    in >> address >> preferred >> verified;
    if (ok)
        *ok = in.ok();
}

QByteArray Contact::serialize() const
{
    RecordWriter out;
    out << address << preferred << verified;
    return out.bytes();
}

bool Contact::operator==(const Contact &other) const
{
    return address == other.address && preferred == other.preferred && verified == other.verified;
}

} // namespace ZuaRestHandler
