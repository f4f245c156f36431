/*
 * Supplies the URLs and the body of the three terms requests. Each constructor stores its inputs
 * and then calls createOAuthRequest. Each URL is the server base plus a resource path plus the
 * percent-encoded identifier. Retrieving and updating acceptance address the same resource and
 * differ only in verb and body.
 */
#include "rest/termsrequests.h"

#include "rest/msgcreator.h"
#include "rest/resturlhelper.h"

namespace ZuaRestHandler {

RetrieveTermsOfServiceRequest::RetrieveTermsOfServiceRequest(
    ISignatureProvider &provider, const QString &serviceId, const QString &language,
    const QString &country, TermsFormat format, const QString &consumerKey,
    const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqTermsOfService)
    , mServiceId(serviceId)
    , mLanguage(language)
    , mCountry(country)
    , mFormat(format)
{
    // Called in the final class's own constructor after every member is set. Any virtual call made
    // from there therefore reaches these overrides with initialized data, which would not hold if
    // it ran in the base constructor.
    createOAuthRequest();
}

QString RetrieveTermsOfServiceRequest::getRestURL() const
{
    // Query values are encoded too: a "&" or "#" in them must not add or cut
    // parameters.
    QString url = RestUrlHelper::serviceInfoUrl(serverBaseUrl())
        + RestUrlHelper::pathSegment(mServiceId) + QLatin1Char('?');
    if (!mLanguage.isEmpty())
        url += QLatin1String("lang=") + urlEncode(mLanguage) + QLatin1Char('&');
    if (!mCountry.isEmpty())
        url += QLatin1String("country=") + urlEncode(mCountry) + QLatin1Char('&');
    // Format is always appended last, so a "&" left by lang or country is never trailing. For
    // example, service "s", lang "en", no country and html give
    // "<base>services/s?lang=en&format=html"; a format value of 7 gives "format=unknown".
    return url + QLatin1String("format=") + termsFormatText(mFormat);
}

RetrieveTermsAcceptanceRequest::RetrieveTermsAcceptanceRequest(
    ISignatureProvider &provider, const QString &accountId, const QString &consumerKey,
    const QString &serverBaseUrl, NetRequestType type, const QString &language)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type, language)
    , mAccountId(accountId)
{
    createOAuthRequest();
}

QString RetrieveTermsAcceptanceRequest::getRestURL() const
{
    return RestUrlHelper::termsUrl(serverBaseUrl()) + RestUrlHelper::pathSegment(mAccountId);
}

UpdateTermsAcceptanceRequest::UpdateTermsAcceptanceRequest(
    ISignatureProvider &provider, const TermsAcceptanceData &terms, const QString &accountId,
    const QString &consumerKey, const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mTerms(terms)
    , mAccountId(accountId)
{
    createOAuthRequest();
}

QString UpdateTermsAcceptanceRequest::createXMLMessage() const
{
    // The whole POST body comes from MsgCreator, built from the stored copy of the three flags.
    return MsgCreator::xmlTermsAcceptance(mTerms);
}

QString UpdateTermsAcceptanceRequest::getRestURL() const
{
    // Same URL as the retrieve request; only the verb and the body tell them apart.
    return RestUrlHelper::termsUrl(serverBaseUrl()) + RestUrlHelper::pathSegment(mAccountId);
}

} // namespace ZuaRestHandler
