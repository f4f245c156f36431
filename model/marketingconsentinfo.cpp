/*
 * MarketingConsentInfo writes and reads its two flags, e-mail first, then mobile. *ok reflects the
 * reader's status, and equality compares both flags.
 */
#include "model/marketingconsentinfo.h"

#include "model/recordreader.h"
#include "model/recordwriter.h"

namespace ZuaRestHandler {

MarketingConsentInfo::MarketingConsentInfo(const QByteArray &bytes, bool *ok)
{
    RecordReader in(bytes);
    in >> emailConsent >> mobileConsent;
    if (ok)
        *ok = in.ok();
}

QByteArray MarketingConsentInfo::serialize() const
{
    RecordWriter out;
    out << emailConsent << mobileConsent;
    return out.bytes();
}

bool MarketingConsentInfo::operator==(const MarketingConsentInfo &other) const
{
    return emailConsent == other.emailConsent && mobileConsent == other.mobileConsent;
}

} // namespace ZuaRestHandler
