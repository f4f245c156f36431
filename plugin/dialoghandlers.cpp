// The sign-in dialog: "launchSignInUi", the answers of both dialogs, and the
// forgotten-password launcher.

#include "core/kestauthdataprocessor.h"
#include "plugin/dialogtext.h"
#include "plugin/forgotpasswordcommand.h"
#include "plugin/kestauthplugin.h"
#include "plugin/kestauthsessiondata.h"
#include "plugin/kestzuadefs.h"
#include "plugin/logging.h"

namespace KestZuASignOn {

namespace {

// Values kept in pendingUiRequest, naming the dialog that the next userActionFinished answer
// belongs to.
enum PendingDialog { NoDialog = 0, SignInDialog = 1, TermsDialog = 2 };

// The dialog's answer code. An answer without one (or with one that is not a
// number) is no answer: it must never count as "confirmed".
bool answerCode(const SignOn::UiSessionData &data, int &code)
{
    // toInt reports failure both when the property is absent and when it holds no number.
    bool ok = false;
    code = data.getProperty(QStringLiteral("QueryErrorCode")).toInt(&ok);
    if (!ok)
        qCWarning(lcPlugin) << "Dialog answer without QueryErrorCode";
    return ok;
}

} // namespace

void KestAuthPlugin::processLaunchSignInUiRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    const QString key = request.ConsumerKey();
    if (!dataProcessor->isValidClientKey(key))
        return emitError(KestZuADefs::ClientNotInitialised);

    // server stays 0 and service stays empty unless the processor fills them for this key.
    int server = 0;
    dataProcessor->serverUrl(key, server);
    QString service;
    dataProcessor->kestService(key, service);
    QString commandLine;
    frameForgotPassowordUILaunchArguments(key, request.ConsumerSecret(), server, service, commandLine);

    // The keys the answer must carry back to be run as a sign-in, and what
    // the dialog is to ask.
    QVariantMap dialog;
    dialog.insert(QStringLiteral("ConsumerKey"), key);
    dialog.insert(QStringLiteral("ConsumerSecret"), request.ConsumerSecret());
    dialog.insert(QStringLiteral("ServerUrlValue"), server);
    dialog.insert(QStringLiteral("ServiceId"), service);
    dialog.insert(QStringLiteral("UserName"), inData.UserName());
    // The dialog shows the given user name and asks only for the password.
    dialog.insert(QStringLiteral("QueryUserName"), false);
    dialog.insert(QStringLiteral("QueryPassword"), true);
    dialog.insert(QStringLiteral("ForgotPassword"), DialogText::forgotPasswordLink(commandLine));
    dialog.insert(QStringLiteral("QueryMessageId"), int(SignOn::QUERY_MESSAGE_LOGIN));

    // Set before the request goes out, so that the answer is routed to the sign-in handler.
    pendingUiRequest = SignInDialog;
    emit userActionRequired(SignOn::UiSessionData(dialog));
}

void KestAuthPlugin::userActionFinished(const SignOn::UiSessionData &data)
{
    // Cleared before dispatch, so a handler that opens another dialog keeps the pending value it
    // sets. An answer with nothing pending is only logged.
    const int pending = pendingUiRequest;
    pendingUiRequest = NoDialog;
    switch (pending) {
    case SignInDialog:
        return onSignInDialogAnswer(data);
    case TermsDialog:
        return onTermsDialogAnswer(data);
    default:
        qCCritical(lcPlugin) << "Unexpected signal: userActionFinished";
    }
}

void KestAuthPlugin::onSignInDialogAnswer(const SignOn::UiSessionData &data)
{
    int code = 0;
    if (!answerCode(data, code)) {
        qCCritical(lcPlugin) << "Unexpected error from signon UI";
        return emitError(KestZuADefs::SignInDialogFailed);
    }
    switch (code) {
    case SignOn::QUERY_ERROR_NONE: {
        // The dialog echoed the request's keys: its answer is run as a
        // sign-in typed by the user.
        QVariantMap answer = data.toMap();
        // The map carries the echoed request keys, and ManualSignIn marks the sign-in as typed by
        // the user.
        answer.insert(QStringLiteral("ManualSignIn"), true);
        // An empty secret does not overwrite one kept from an earlier answer.
        if (!data.Secret().isEmpty())
            dialogSecret = data.Secret();
        return processSignInRequest(SignOn::SessionData(answer));
    }
    case SignOn::QUERY_ERROR_CANCELED:
        return emitError(KestZuADefs::SignInCancelled);
    case SignOn::QUERY_ERROR_FORGOT_PASSWORD:
        return emitError(KestZuADefs::ForgotPasswordChosen);
    default:
        qCCritical(lcPlugin) << "Unexpected error from signon UI";
        return emitError(KestZuADefs::SignInDialogFailed);
    }
}

void KestAuthPlugin::onTermsDialogAnswer(const SignOn::UiSessionData &data)
{
    int code = 0;
    // Any answer other than a confirmation, including one with no code, accepts nothing.
    if (!answerCode(data, code) || code != SignOn::QUERY_ERROR_NONE)
        return emitError(KestZuADefs::TermsAcceptancePending); // nothing is accepted for the user
    const QString key = data.getProperty(QStringLiteral("ConsumerKey")).toString();
    // On success nothing is emitted here.
    if (dataProcessor->acceptAllTermsOfService(key) != 0)
        emitError(KestZuADefs::OperationFailed);
}

void KestAuthPlugin::frameForgotPassowordUILaunchArguments(const QString &consumerKey,
                                                           const QString &consumerSecret, int server,
                                                           const QString &serviceid, QString &argument)
{
    // The command line is also what the dialog's forgotten-password link carries.
    argument = ForgotPasswordCommand().commandLine(consumerKey, consumerSecret, server, serviceid);
}

void KestAuthPlugin::launchForgotPassowordUI(const QString &consumerKey, const QString &consumerSecret, int server,
                                             const QString &serviceid)
{
    ForgotPasswordCommand().launch(this, consumerKey, consumerSecret, server, serviceid);
}

} // namespace KestZuASignOn
