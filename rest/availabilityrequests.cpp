/*
 * Defines the two availability checks that run before an account exists. The user-name check puts
 * the name into the URL path and sends GET with no body. The e-mail check sends the address and a
 * service tag in a POST body. Neither needs a token, so both are signed with the consumer secret
 * alone.
 */
#include "rest/availabilityrequests.h"

#include "rest/msgcreator.h"
#include "rest/resturlhelper.h"

namespace ZuaRestHandler {

RetrieveUserNameAvailabilityRequest::RetrieveUserNameAvailabilityRequest(
    ISignatureProvider &provider, const QString &consumerKey, const QString &serverBaseUrl,
    const QString &userId)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqUserNameAvailability)
    , mUserId(userId)
{
    // Signed only after mUserId is set, so a URL built during signing includes the name.
    createOAuthRequest();
}

QString RetrieveUserNameAvailabilityRequest::getRestURL() const
{
    // The user id is added as one more path segment after the availability root, through
    // pathSegment.
    return RestUrlHelper::availabilityUrl(serverBaseUrl()) + RestUrlHelper::pathSegment(mUserId);
}

RetrieveEmailIdAvailabilityRequest::RetrieveEmailIdAvailabilityRequest(
    ISignatureProvider &provider, const QString &emailId, const QByteArray &serviceTag,
    const QString &consumerKey, const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqEmailAvailability)
    , mEmailId(emailId)
    , mServiceTag(serviceTag)
{
    // Both the address and the service tag are stored before signing, so they can reach the body.
    createOAuthRequest();
}

QString RetrieveEmailIdAvailabilityRequest::createXMLMessage() const
{
    // Returns an empty string when the address is empty. A missing tag is only logged, and the
    // document is still built.
    return MsgCreator::xmlEmailAvailability(mEmailId, mServiceTag);
}

QString RetrieveEmailIdAvailabilityRequest::getRestURL() const
{
    // The address travels in the body, never in the URL.
    return RestUrlHelper::emailAvailabilityUrl(serverBaseUrl());
}

} // namespace ZuaRestHandler
