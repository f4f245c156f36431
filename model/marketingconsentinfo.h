#pragma once

#include <QByteArray>

namespace ZuaRestHandler {

// Whether the user agrees to marketing by e-mail and by mobile.
struct MarketingConsentInfo
{
    MarketingConsentInfo() = default;
    MarketingConsentInfo(bool email, bool mobile) : emailConsent(email), mobileConsent(mobile) {}
    // Reads the two flags, e-mail first; *ok is false for short input.
    explicit MarketingConsentInfo(const QByteArray &bytes, bool *ok = nullptr);

    QByteArray serialize() const;

    bool operator==(const MarketingConsentInfo &other) const;
    bool operator!=(const MarketingConsentInfo &other) const { return !(*this == other); }

    bool emailConsent = false;
    bool mobileConsent = false;
};

} // namespace ZuaRestHandler
