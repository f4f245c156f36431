// Account management mechanisms: registration, profile download, user name,
// password change and recovery, security question, device information, and
// the mechanisms that only confirm. Each request ends in one result or error:
// at once when a check fails or the core refuses, otherwise in the completion
// slot of its operation.

#include "core/kestauthdataprocessor.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "plugin/kestauthplugin.h"
#include "plugin/kestauthpluginprivatedata.h"
#include "plugin/kestauthsessionprivatedata.h"
#include "plugin/kestzuadefs.h"
#include "plugin/logging.h"
#include "plugin/mechanismtype.h"

#include <QDataStream>

namespace KestZuASignOn {

namespace {
// Used when a security-question, password-reset or question-list request names no language.
const QString kDefaultLanguage = QStringLiteral("en");
// Two blanks after "Waiting": the status text clients have always received.
const QString kWaiting = QStringLiteral("Waiting  response from SSO Server");
// The same status text with one blank, sent while device-information updates and registrations
// wait.
const QString kWaitingOneBlank = QStringLiteral("Waiting response from SSO Server");

// Every result starts empty except for the mechanism type and consumer key, so nothing from the
// request travels back unless a completion adds it.
KestAuthSessionPrivateData freshResult(const QString &consumerKey, int mechanismType)
{
    KestAuthSessionPrivateData result;
    result.setMechanismType(mechanismType);
    result.setConsumerKey(consumerKey);
    return result;
}

// Both a null and an empty text count as missing, so an empty user id from the processor falls
// through to the fallback.
QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}
} // namespace

// Takes the table by value and returns it with the account mechanisms added; inserting another
// hash replaces the handler of any name already present with the one given here.
QHash<QString, KestAuthPlugin::Handler> KestAuthPlugin::withAccountHandlers(QHash<QString, Handler> table)
{
    table.insert({
        {QStringLiteral("privateMechanism_downloadProfile"), &KestAuthPlugin::processDownloadProfileRequest},
        {QStringLiteral("setUserId"), &KestAuthPlugin::processSetUserIdRequest},
        {QStringLiteral("privateMechanism_changepassword"), &KestAuthPlugin::processChangepasswordRequest},
        {QStringLiteral("privateMechanism_updateSecurityQuestion"),
         &KestAuthPlugin::processUpdateSecurityQuestionRequest},
        {QStringLiteral("privateMechanism_retrieveSecurityQuestion"),
         &KestAuthPlugin::processRetrieveSecurityQuestionRequest},
        {QStringLiteral("privateMechanism_resetPassword"), &KestAuthPlugin::processPasswordResetRequest},
        {QStringLiteral("privateMechanism_updateDeviceInfo"), &KestAuthPlugin::processUpdateDeviceInfoRequest},
        {QStringLiteral("privateMechanism_registerAccount"), &KestAuthPlugin::processRegisterAccountRequest},
        {QStringLiteral("privateMechanism_updateMarketingConsent"),
         &KestAuthPlugin::processUpdateMarketingConsentRequest},
        {QStringLiteral("privateMechanism_retrieveMarketingConsent"),
         &KestAuthPlugin::processRetrieveMarketingConsentRequest},
        {QStringLiteral("privateMechanism_updateProfile"), &KestAuthPlugin::processUploadProfileRequest},
        {QStringLiteral("privateMechanism_retrieveContactInfo"), &KestAuthPlugin::processRetrieveContactInfoRequest},
        {QStringLiteral("privateMechanism_updateContactInfo"), &KestAuthPlugin::processUpdateContactInfoRequest},
        {QStringLiteral("privateMechanism_checkUserNameAvailability"),
         &KestAuthPlugin::processCheckUserNameAvailabilityRequest},
        {QStringLiteral("privateMechanism_retrieveSecurityQuestionList"),
         &KestAuthPlugin::processRetrieveSecurityQuestionListRequest},
    });
    return table;
}

// Each core signal reaches its completion slot only through these connections. Plain connect adds
// a duplicate on every call, so running this twice would deliver every result twice.
void KestAuthPlugin::connectAccountCompletions()
{
    using P = KestAuthDataProcessor;
    connect(dataProcessor, &P::profileDownloaded, this, &KestAuthPlugin::onProfileDownloadFinished);
    connect(dataProcessor, &P::userNameUpdated, this, &KestAuthPlugin::onUserNameUpdated);
    connect(dataProcessor, &P::userPasswordChanged, this, &KestAuthPlugin::onUserPasswordChanged);
    connect(dataProcessor, &P::securityQuestionUpdated, this, &KestAuthPlugin::onSecurityQuestionUpdated);
    connect(dataProcessor, &P::securityQuestionRetrieved, this, &KestAuthPlugin::onSecurityQuestionRetrieved);
    connect(dataProcessor, &P::passwordResetCompleted, this, &KestAuthPlugin::onPasswordResetCompleted);
    connect(dataProcessor, &P::updateDeviceInfoCompleted, this, &KestAuthPlugin::onUpdateDeviceInfoCompleted);
    connect(dataProcessor, &P::registrationCompleted, this, &KestAuthPlugin::onRregistrationCompleted);
    connect(dataProcessor, &P::userNameAvailabilityChecked, this, &KestAuthPlugin::onUserNameAvailabilityChecked);
    connect(dataProcessor, &P::securityQuestionListRetrieved, this,
            &KestAuthPlugin::onSecurityQuestionListRetrieved);
}

// Emits the sending status, asks the core, then emits the waiting status. Callers' lambdas capture
// locals by reference, which holds only because coreCall runs before this returns.
void KestAuthPlugin::sendToCore(const QString &sendingText, const std::function<int()> &coreCall,
                                const QString &waitingText)
{
    // An empty text skips the sending status, as registration does, so its client sees only the
    // waiting one.
    if (!sendingText.isEmpty())
        emit statusChanged(PLUGIN_STATE_SENDING, sendingText);
    // A non-zero return means the core refused: the request ends with one error and no waiting
    // status.
    if (coreCall() != 0)
        return emitError(KestZuADefs::OperationFailed);
    emit statusChanged(PLUGIN_STATE_WAITING, waitingText);
}

// Emits the error and returns true for a non-zero code; zero emits nothing. This lets a completion
// slot stop with a single test.
bool KestAuthPlugin::failed(int errorCode)
{
    if (errorCode != 0)
        emitError(errorCode);
    return errorCode != 0;
}

// --- Requests ---------------------------------------------------------------

void KestAuthPlugin::processDownloadProfileRequest(const SignOn::SessionData &inData)
{
    // Each handler reads the client's private data, checks the client and then its inputs, and
    // only then asks the core; any failed check emits one error and returns.
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending profile download  request to SSO Server"),
               [&] { return dataProcessor->downloadProfile(key, ProfileForClient); }, kWaiting);
}

void KestAuthPlugin::processSetUserIdRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    const QString newUserName = request.NewUserName();
    if (newUserName.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    // A user name can be set only while the processor knows none, so an account that already has
    // one keeps it.
    if (!dataProcessor->userId().isEmpty())
        return emitError(KestZuADefs::UserIdAlreadySet);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending set username request to SSO Server"),
               [&] { return dataProcessor->setUserId(key, newUserName); }, kWaiting);
}

void KestAuthPlugin::processChangepasswordRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    const QString oldPassword = request.OldPassword();
    const QString newPassword = request.NewPassword();
    if (oldPassword.isEmpty() || newPassword.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    // The old password must equal the identity's stored secret. This is checked locally, before
    // the server is asked.
    if (oldPassword != inData.Secret())
        return emitError(KestZuADefs::WrongOldPassword);
    // Cached before the core is asked, so the completion slot can return it as the result's
    // secret; that slot clears it again.
    cachedNewPassword = newPassword;
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending password change  request to SSO Server"),
               [&] { return dataProcessor->changeUserPassword(key, newPassword); }, kWaiting);
}

void KestAuthPlugin::processUpdateSecurityQuestionRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    // An answer is always needed: a new question without one would leave the
    // old question's answer guarding the account, and nothing at all is no
    // update. An answer alone keeps the question.
    const ZuaRestHandler::SetSecurityQuestionInput input = request.UpdateSecurityQuestion();
    if (input.securityAnswer.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    // Only the question id and the answer are filled; an empty id with an answer is passed on as
    // it is.
    ZuaRestHandler::ProfileInfo info;
    info.setSecurityQuestionId(input.securityQuestionId);
    info.setSecurityAnswer(input.securityAnswer);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending update security question request to SSO Server"),
               [&] { return dataProcessor->updateSecurityQuestion(key, info); }, kWaiting);
}

// Recovery is for a user who cannot sign in, so it needs a known, trusted
// client but no access token. The account is the signed-in one, else the
// identity's user name.
void KestAuthPlugin::processRetrieveSecurityQuestionRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, false))
        return emitError(error);
    const QString securityToken = request.SecurityToken();
    // With no signed-in user, the identity's user name is the account asked about; with neither,
    // the request fails with MissingInputData.
    const QString userId = orDefault(dataProcessor->userId(), inData.UserName());
    if (securityToken.isEmpty() || userId.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    const QString language = orDefault(request.RequestLanguage(), kDefaultLanguage);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending retrieve security question request to SSO Server"),
               [&] { return dataProcessor->retrieveSecurityQuestion(securityToken, key, language, userId); },
               kWaiting);
}

void KestAuthPlugin::processPasswordResetRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, false))
        return emitError(error);
    const QString securityToken = request.SecurityToken();
    const QString answer = request.SecurityAnswer();
    const QString newPassword = request.NewPassword();
    // Same account rule as for retrieving the question: the signed-in user first, else the
    // identity's user name.
    const QString userId = orDefault(dataProcessor->userId(), inData.UserName());
    if (securityToken.isEmpty() || answer.isEmpty() || newPassword.isEmpty() || userId.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    const QString language = orDefault(request.RequestLanguage(), kDefaultLanguage);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending reset password  request to SSO Server"),
               [&] {
                   return dataProcessor->resetPassword(securityToken, answer, newPassword, key, language, userId);
               },
               kWaiting);
}

void KestAuthPlugin::processUpdateDeviceInfoRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending Device info update  request to SSO Server"),
               [&] { return dataProcessor->updateDeviceInfo(key); }, kWaitingOneBlank);
}

void KestAuthPlugin::processRegisterAccountRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    // A registration replaces the signed-in user of every client: only the
    // client that owns the key may do it.
    if (const int error = registerOrCheckOwner(request))
        return emitError(error);
    const QString key = request.ConsumerKey();

    // The record arrives as bytes from the client: a record that does not
    // read completely is refused, not half used.
    bool complete = false;
    const ZuaRestHandler::RegistrationInfoData info(request.RegistrationData(), &complete);
    if (!complete || info.password.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    // The account needs a name to sign in with, and either a user name or an e-mail address will
    // do.
    if (info.userName.isEmpty() && info.emailAddress.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    // At least one of the captcha text and the service tag must be given; missing both gives
    // MissingRegistrationData rather than MissingInputData.
    if (info.captchaImageText.isEmpty() && info.serviceTag.isEmpty())
        return emitError(KestZuADefs::MissingRegistrationData);

    // The new account's credentials become the user record's; a client
    // without a stored identity gives them only in the record.
    dataProcessor->updateRegisteringUserData(
        orDefault(inData.UserName(), orDefault(info.userName, info.emailAddress)),
        orDefault(inData.Secret(), info.password));
    // For the data stored just above: with no identity name, a record with an empty user name and
    // an e-mail address stores the address as the user name, and an identity secret wins over the
    // record's password. No sending status goes out for a registration.
    sendToCore(QString(), [&] { return dataProcessor->registerAccount(key, info); }, kWaitingOneBlank);
}

// Asked while an account is being created: a known, trusted client, no token.
void KestAuthPlugin::processCheckUserNameAvailabilityRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, false))
        return emitError(error);
    const QString userName = request.NewUserName();
    if (userName.isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending user name availability request to SSO Server"),
               [&] { return dataProcessor->checkUserNameAvailability(key, userName); }, kWaiting);
}

void KestAuthPlugin::processRetrieveSecurityQuestionListRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, false))
        return emitError(error);
    const QString language = orDefault(request.RequestLanguage(), kDefaultLanguage);
    const QString key = request.ConsumerKey();
    sendToCore(QStringLiteral("Sending security question list request to SSO Server"),
               [&] { return dataProcessor->retrieveSecurityQuestionList(key, language); }, kWaiting);
}

// Answers at once without asking the server, with a result naming only the mechanism and the key.
// termsMatter makes pending terms of service refuse the request instead.
void KestAuthPlugin::confirmOnly(const SignOn::SessionData &inData, int mechanismType, bool termsMatter)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    if (termsMatter && dataProcessor->isTermsAcceptancePending(request.ConsumerKey()))
        return emitError(KestZuADefs::TermsAcceptancePending);
    emit result(freshResult(request.ConsumerKey(), mechanismType));
}

void KestAuthPlugin::processUpdateMarketingConsentRequest(const SignOn::SessionData &inData)
{
    // The two consent mechanisms are refused while terms acceptance is pending; the profile and
    // contact-info ones below are not.
    confirmOnly(inData, MechanismUpdateMarketingConsent, true);
}

void KestAuthPlugin::processRetrieveMarketingConsentRequest(const SignOn::SessionData &inData)
{
    confirmOnly(inData, MechanismRetrieveMarketingConsent, true);
}

void KestAuthPlugin::processUploadProfileRequest(const SignOn::SessionData &inData)
{
    confirmOnly(inData, MechanismUpdateProfile, false);
}

void KestAuthPlugin::processRetrieveContactInfoRequest(const SignOn::SessionData &inData)
{
    confirmOnly(inData, MechanismRetrieveContactInfo, false);
}

void KestAuthPlugin::processUpdateContactInfoRequest(const SignOn::SessionData &inData)
{
    confirmOnly(inData, MechanismUpdateContactInfo, false);
}

// --- Completions ------------------------------------------------------------

void KestAuthPlugin::onProfileDownloadFinished(const QString &consumerKey, int errorCode,
                                               const ZuaRestHandler::ProfileInfoData &downloadedProfile)
{
    // Each completion emits exactly one signal: either the error through failed() or one result.
    if (failed(errorCode))
        return;
    auto result = freshResult(consumerKey, MechanismProfileDownloaded);
    // The profile travels to the client as serialized bytes.
    result.setDownloadedProfile(downloadedProfile.serialize());
    emit this->result(result);
}

void KestAuthPlugin::onUserNameUpdated(const QString &consumerKey, int errorCode)
{
    if (!failed(errorCode))
        emit result(freshResult(consumerKey, MechanismUserNameSet));
}

void KestAuthPlugin::onUserPasswordChanged(const QString &consumerKey, int errorCode)
{
    // Copied and cleared before the error test, so a failed change also leaves no cached password.
    const QString newPassword = cachedNewPassword;
    cachedNewPassword.clear(); // no password lingers after its request
    if (failed(errorCode))
        return;
    // Empty here means no change request cached a password before this completion; no result is
    // sent without the new secret.
    if (newPassword.isEmpty()) {
        qCCritical(lcPlugin) << "Unexpected error. The new password cached is empty";
        return emitError(KestZuADefs::OperationFailed);
    }
    auto result = freshResult(consumerKey, MechanismPasswordChanged);
    result.setSecret(newPassword);
    emit this->result(result);
}

void KestAuthPlugin::onSecurityQuestionUpdated(const QString &consumerKey, int errorCode)
{
    if (!failed(errorCode))
        emit result(freshResult(consumerKey, MechanismSecurityQuestionUpdated));
}

void KestAuthPlugin::onSecurityQuestionRetrieved(const QString &consumerKey, int errorCode,
                                                 const ZuaRestHandler::SecurityQuestionData &response)
{
    if (failed(errorCode))
        return;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The version is fixed so the bytes keep one layout; the reader must use the same version and
    // read id, text and user name in this order.
    stream.setVersion(QDataStream::Qt_4_8);
    stream << response.passwordQuestionId << response.passwordQuestionText << response.username;
    auto result = freshResult(consumerKey, MechanismSecurityQuestionRetrieved);
    result.setRetrievedSecurityQuestion(bytes);
    emit this->result(result);
}

void KestAuthPlugin::onPasswordResetCompleted(const QString &consumerKey, int errorCode)
{
    if (!failed(errorCode))
        emit result(freshResult(consumerKey, MechanismPasswordReset));
}

void KestAuthPlugin::onUpdateDeviceInfoCompleted(const QString &consumerKey, int errorCode)
{
    if (!failed(errorCode))
        emit result(freshResult(consumerKey, MechanismDeviceInfoUpdated));
}

void KestAuthPlugin::onUserNameAvailabilityChecked(const QString &consumerKey, int errorCode, bool available,
                                                   const QStringList &suggestions)
{
    if (failed(errorCode))
        return;
    auto result = freshResult(consumerKey, MechanismUserNameAvailabilityChecked);
    result.setUserNameAvailable(available);
    result.setUserNameSuggestions(suggestions);
    emit this->result(result);
}

void KestAuthPlugin::onSecurityQuestionListRetrieved(const QString &consumerKey, int errorCode,
                                                     const QVariantMap &questions)
{
    if (failed(errorCode))
        return;
    auto result = freshResult(consumerKey, MechanismSecurityQuestionListRetrieved);
    QStringList texts;
    // QVariantMap iterates in key order, and keys() lists the keys in that same order, so position
    // i of the ids matches position i of the texts. For example, {"2": "B", "1": "A"} gives ids 1,
    // 2 and texts A, B.
    for (const QVariant &text : questions)
        texts << text.toString();
    result.setSecurityQuestionIds(questions.keys());
    result.setSecurityQuestionTexts(texts);
    emit this->result(result);
}

void KestAuthPlugin::onRregistrationCompleted(const QString &consumerKey, int errorCode)
{
    // Cleared first, so the flag is reset whether the registration succeeded or failed.
    manualSignIn = false;
    if (failed(errorCode))
        return;
    KestAuthSessionData result = signedInResult(consumerKey, MechanismAccountRegistered);
    QString token;
    // Without a token there is nothing to sign in with, so an error is sent and no state is saved.
    if (dataProcessor->token(consumerKey, token) != 0)
        return emitError(KestZuADefs::OperationFailed);

    // The user typed the new account's password just now: a manual sign-in.
    manualLoginTime = int(dataProcessor->serverUTCTime().toSecsSinceEpoch());
    // The sign-in time is saved before the result goes out.
    persistState();

    result.setToken(token);
    result.setUserId(dataProcessor->userId());
    // A login secret is added, and remembered as the last one, only when the processor has one;
    // otherwise the result carries no secret.
    if (!dataProcessor->loginSecret().isEmpty()) {
        result.setSecret(dataProcessor->loginSecret());
        lastLoginSecret = dataProcessor->loginSecret();
    }
    // A new account has accepted every term of service: no terms check.
    emit this->result(result);
}

} // namespace KestZuASignOn
