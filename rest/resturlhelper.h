#pragma once

#include <QString>

namespace ZuaRestHandler {

// The account service's resources below a server's REST root (which ends in
// "/"). Requests append their identifiers with pathSegment().
class RestUrlHelper
{
public:
    static QString signInUrl(const QString &base);
    static QString tokenUrl(const QString &base);
    static QString availabilityUrl(const QString &base);
    static QString emailAvailabilityUrl(const QString &base);
    static QString retrieveCaptchaUrl(const QString &base);
    static QString securityQuestionsUrl(const QString &base);
    static QString detectPreAccountUrl(const QString &base);
    static QString consentQueryVariantUrl(const QString &base);
    static QString newRegistrationUrl(const QString &base);
    static QString newPreAccountRegistrationUrl(const QString &base);
    static QString registrationUrl(const QString &base);
    static QString passwordRecoveryUrl(const QString &base);
    static QString termsUrl(const QString &base);
    static QString serviceInfoUrl(const QString &base);

    // An identifier as one path segment: percent-encoded, so that "/", "?",
    // "#" or "%" in a user id or token cannot address another resource.
    static QString pathSegment(const QString &identifier);
    // Whether the path of the URL text has a "." or ".." segment. QUrl turns
    // %2E into "." and Qt resolves such segments before sending, so only an
    // identifier that is "." or ".." itself gets here (an encoded "/" keeps
    // the rest of an identifier inside its segment).
    static bool hasDotSegment(const QString &url);
    // "<registrationUrl><account id>/<resource>".
    static QString accountResourceUrl(const QString &base, const QString &accountId,
                                      QLatin1String resource);
};

} // namespace ZuaRestHandler
