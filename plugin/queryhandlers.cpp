// Identity, time and signature queries. Each answers at once, from what the
// session core holds, without contacting the service.

#include "core/kestauthdataprocessor.h"
#include "plugin/kestauthplugin.h"
#include "plugin/kestauthsessiondata.h"
#include "plugin/kestzuadefs.h"
#include "plugin/mechanismtype.h"

namespace KestZuASignOn {

namespace {
// ZuaIdHashRequestType value that asks for the SHA-1 form of the account id. Any other value,
// including the default 0, gets the plain id.
constexpr int kHashedAccountId = 1;

// Each query result starts from a fresh object, so it carries the three default keys, the
// mechanism type and the caller's consumer key, and none of the request's other keys.
KestAuthSessionData freshResult(const QString &consumerKey, int mechanismType)
{
    KestAuthSessionData result;
    result.setMechanismType(mechanismType);
    result.setConsumerKey(consumerKey);
    return result;
}
} // namespace

// Returns true when the query may be answered. The terms check runs only for a valid client and
// only when termsMatter is set.
bool KestAuthPlugin::checkQuery(const KestAuthSessionData &request, bool termsMatter)
{
    int error = validateClient(request, true);
    if (!error && termsMatter && dataProcessor->isTermsAcceptancePending(request.ConsumerKey()))
        error = KestZuADefs::TermsAcceptancePending;
    // The error is emitted here, so callers just return on false and must not send another answer.
    if (error)
        emitError(error);
    return error == 0;
}

void KestAuthPlugin::processUserIdRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (!checkQuery(request, true))
        return;
    auto result = freshResult(request.ConsumerKey(), MechanismUserId);
    result.setUserId(dataProcessor->userId());
    emit this->result(result);
}

void KestAuthPlugin::processLoginIdRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (!checkQuery(request, true))
        return;
    auto result = freshResult(request.ConsumerKey(), MechanismLoginIdentifier);
    result.setLoginId(dataProcessor->loginId());
    emit this->result(result);
}

void KestAuthPlugin::processEmailIdRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (!checkQuery(request, true))
        return;
    auto result = freshResult(request.ConsumerKey(), MechanismEmailAddress);
    result.setEmailAddress(dataProcessor->emailAddress());
    emit this->result(result);
}

void KestAuthPlugin::processZuaAccountIdRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (!checkQuery(request, true))
        return;
    const int hashType = request.ZuaIdHashRequestType();
    auto result = freshResult(request.ConsumerKey(), MechanismZuaAccountId);
    result.setAccountIdHash(hashType == kHashedAccountId ? dataProcessor->accountIdSHA1()
                                                         : dataProcessor->accountId());
    // Echoed back so the caller can tell which form of the id it got.
    result.setZuaIdHashRequestType(hashType);
    emit this->result(result);
}

void KestAuthPlugin::processServerUTCTimeRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    // Terms do not matter here, so the server time is answered even while terms acceptance is
    // pending.
    if (!checkQuery(request, false))
        return;
    auto result = freshResult(request.ConsumerKey(), MechanismServerUTCTime);
    result.setServerUTCTime(dataProcessor->serverUTCTime());
    emit this->result(result);
}

void KestAuthPlugin::processTimeSinceLastManualLoginRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (!checkQuery(request, true))
        return;
    // Both values are in seconds since the epoch. For example, now 1000 and manualLoginTime 400
    // give 600. A manualLoginTime of 0 gives the whole time since the epoch.
    const qint64 now = dataProcessor->serverUTCTime().toSecsSinceEpoch();
    auto result = freshResult(request.ConsumerKey(), MechanismTimeSinceLastManualLogin);
    result.setTimeSinceLastManualLogin(int(now - manualLoginTime));
    emit this->result(result);
}

void KestAuthPlugin::processSignatureRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (!checkQuery(request, true))
        return;
    const QString baseString = request.SignatureBaseString();
    // An empty base string ends the request with MissingInputData instead of signing nothing.
    if (baseString.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    auto result = freshResult(request.ConsumerKey(), MechanismSignature);
    result.setSignature(dataProcessor->createSignature(request.ConsumerKey(), baseString, true));
    emit this->result(result);
}

} // namespace KestZuASignOn
