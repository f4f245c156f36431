/*
 * Builds the account service's URLs by plain string concatenation. The base must end in "/", and
 * identifiers are appended only through pathSegment so that each stays inside one segment.
 * hasDotSegment then catches the one identifier shape that encoding leaves unchanged.
 */
#include "rest/resturlhelper.h"

#include <QStringList>
#include <QUrl>

namespace ZuaRestHandler {

QString RestUrlHelper::signInUrl(const QString &base) { return base + QLatin1String("tokens"); }
QString RestUrlHelper::tokenUrl(const QString &base) { return base + QLatin1String("tokens/"); }
QString RestUrlHelper::availabilityUrl(const QString &base) { return base + QLatin1String("availability/"); }
QString RestUrlHelper::emailAvailabilityUrl(const QString &base) { return base + QLatin1String("emailavailability/"); }
QString RestUrlHelper::retrieveCaptchaUrl(const QString &base) { return base + QLatin1String("captchas"); }
QString RestUrlHelper::securityQuestionsUrl(const QString &base) { return base + QLatin1String("securityquestions"); }
QString RestUrlHelper::detectPreAccountUrl(const QString &base) { return base + QLatin1String("autodetection"); }
QString RestUrlHelper::consentQueryVariantUrl(const QString &base) { return base + QLatin1String("consentqueryvariant"); }
QString RestUrlHelper::newRegistrationUrl(const QString &base) { return base + QLatin1String("accounts"); }
QString RestUrlHelper::newPreAccountRegistrationUrl(const QString &base) { return base + QLatin1String("phoneactivationregistration"); }
QString RestUrlHelper::registrationUrl(const QString &base) { return base + QLatin1String("accounts/"); }
QString RestUrlHelper::passwordRecoveryUrl(const QString &base) { return base + QLatin1String("simplifiedpasswordrecovery/"); }
QString RestUrlHelper::termsUrl(const QString &base) { return base + QLatin1String("terms/"); }
QString RestUrlHelper::serviceInfoUrl(const QString &base) { return base + QLatin1String("services/"); }

QString RestUrlHelper::pathSegment(const QString &identifier)
{
    // Encodes everything except letters, digits, "-", ".", "_" and "~", with non-ASCII sent as
    // UTF-8 bytes; for example, "a b/c" becomes "a%20b%2Fc". The result is pure ASCII, so
    // fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

bool RestUrlHelper::hasDotSegment(const QString &url)
{
    // The leading "/" yields an empty first segment, which does not affect the check. For example,
    // path "/r/accounts/../x" splits into "", "r", "accounts", "..", "x" and returns true.
    const QStringList segments = QUrl(url, QUrl::TolerantMode).path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    return segments.contains(QLatin1String(".")) || segments.contains(QLatin1String(".."));
}

QString RestUrlHelper::accountResourceUrl(const QString &base, const QString &accountId,
                                          QLatin1String resource)
{
    return registrationUrl(base) + pathSegment(accountId) + QLatin1Char('/') + resource;
}

} // namespace ZuaRestHandler
