#include "plugin/kestauthplugin.h"

#include "core/kestauthdataprocessor.h"
#include "core/storedstate.h"
#include "network/proxyurl.h"
#include "plugin/kestauthsessiondata.h"
#include "plugin/kestzuadefs.h"
#include "plugin/logging.h"
#include "plugin/logsink.h"
#include "plugin/mechanisms.h"
#include "plugin/translationloader.h"

#include <SignOn/Error>

namespace KestZuASignOn {

namespace {
const QString kConsumerKey = QStringLiteral("ConsumerKey");
const QString kNetworkProxy = QStringLiteral("NetworkProxy");

// Read once, from the environment the daemon starts the plugin process with:
// tests shorten the 60-second wait for the service's reply.
void applyReplyTimeoutSetting(KestAuthDataProcessor *dataProcessor)
{
    bool ok = false;
    const int milliseconds = qEnvironmentVariableIntValue("KESTAUTH_REPLY_TIMEOUT_MS", &ok);
    if (!ok || milliseconds <= 0)
        return;
    dataProcessor->setReplyTimeout(milliseconds);
    qCInfo(lcPlugin) << "Reply time-out set to" << milliseconds << "ms by KESTAUTH_REPLY_TIMEOUT_MS";
}

// The request's "NetworkProxy": nothing when it has none, "" for the system's
// settings, else a proxy URL; false for a value that is none of these.
bool requestedProxy(const SignOn::SessionData &inData, std::optional<QString> *proxyUrl)
{
    const QVariant value = inData.getProperty(kNetworkProxy);
    if (!value.isValid())
        return true;
    QNetworkProxy proxy;
    if (value.userType() == QMetaType::QString && value.toString().trimmed().isEmpty())
        *proxyUrl = QString();
    else if (value.userType() == QMetaType::QString && ZuaRestHandler::parseProxyUrl(value.toString(), &proxy))
        *proxyUrl = value.toString();
    else
        return false;
    return true;
}
} // namespace

KestAuthPlugin::KestAuthPlugin(QObject *parent)
    : AuthPluginInterface(parent)
{
    installLogSink();

    qRegisterMetaType<SignOn::Error>("SignOn::Error");
    qRegisterMetaType<SignOn::SessionData>("SignOn::SessionData");
    qRegisterMetaType<KestZuADefs::ErrorCode>("KestZuADefs::ErrorCode");
    qRegisterMetaType<QString>("QString");

    installTranslations(this, {QStringLiteral("kest"), QStringLiteral("common"),
                               QStringLiteral("signon-ui"), QStringLiteral("accountssso")});

    mechanismList = publicMechanisms();
    privateMechanismList = privateMechanisms();

    dataProcessor = new KestAuthDataProcessor(this);
    storedContent = StoredState().content();
    applyReplyTimeoutSetting(dataProcessor);
    connect(dataProcessor, &KestAuthDataProcessor::signInFinished, this, &KestAuthPlugin::onSignInFinished);
    connect(dataProcessor, &KestAuthDataProcessor::stateChanged, this, &KestAuthPlugin::onCoreStateChanged);
    // Connected before the daemon's own receivers: the state is stored
    // before the answer leaves, as the daemon expects.
    connect(this, &AuthPluginInterface::result, this, &KestAuthPlugin::onAnswered);
    connect(this, &AuthPluginInterface::error, this, &KestAuthPlugin::onAnswered);
    connectAccountCompletions();
    connectTermsSlots();
    qCInfo(lcPlugin) << "kestauth plugin started";
}

KestAuthPlugin::~KestAuthPlugin() = default;

QString KestAuthPlugin::type() const
{
    return QStringLiteral("kestauth");
}

QStringList KestAuthPlugin::mechanisms() const
{
    return mechanismList;
}

void KestAuthPlugin::cancel()
{
    // A request in flight runs to its end; the daemon takes its answer as the
    // cancelled request's, so every request still gets exactly one reply.
}

void KestAuthPlugin::process(const SignOn::SessionData &inData, const QString &mechanism)
{
    if (!mechanismList.contains(mechanism) && !privateMechanismList.contains(mechanism)) {
        emitError(SignOn::Error::MechanismNotAvailable);
        return;
    }
    if (inData.getProperty(kConsumerKey).toString().isEmpty()) {
        emitError(KestZuADefs::MissingConsumerKey);
        return;
    }
    // The handler always runs on a later turn of the event loop, never inside process().
    QMetaObject::invokeMethod(
        this, [this, inData, mechanism] { execProcess(inData, mechanism); }, Qt::QueuedConnection);
}

void KestAuthPlugin::execProcess(const SignOn::SessionData &inData, const QString &mechanism)
{
    answering = true;
    // The proxy first: a refused one sends nothing (not even the refresh of
    // a token the restore would take back), a good one routes that refresh.
    std::optional<QString> proxyUrl;
    if (!requestedProxy(inData, &proxyUrl)) {
        // Not the value: it may carry the proxy's password.
        qCWarning(lcPlugin) << "NetworkProxy is not a proxy URL; request refused";
        return emitError(KestZuADefs::MissingInputData);
    }
    takeStoredState(inData, proxyUrl);
    const Handler handler = handlers().value(mechanism);
    if (!handler) {
        qCCritical(lcPlugin).noquote() << QStringLiteral("No handler for the mechanism %1").arg(mechanism);
        emitError(KestZuADefs::OperationFailed);
        return;
    }
    const QString key = inData.getProperty(kConsumerKey).toString();
    const bool registered = dataProcessor->isValidClientKey(key);
    if (!registered) // a former holder's proxy must not route a new client of the same key
        dataProcessor->setClientProxy(key, QString());
    applyNetworkProxy(inData, proxyUrl, registered);
    (this->*handler)(inData);
    dataProcessor->touchClient(key);
    if (!dataProcessor->isValidClientKey(key)) // not registered after all, or forgotten by "close"
        dataProcessor->setClientProxy(key, QString());
}

void KestAuthPlugin::applyNetworkProxy(const SignOn::SessionData &inData, const std::optional<QString> &proxyUrl,
                                       bool registered)
{
    if (!proxyUrl)
        return;
    // Only the client that owns a registered key may change where its
    // requests go; a caller without its secret is refused by the handler.
    const QString key = inData.getProperty(kConsumerKey).toString();
    if (!registered || dataProcessor->isTrustedClient(key, inData.getProperty(QStringLiteral("ConsumerSecret")).toString()))
        dataProcessor->setClientProxy(key, *proxyUrl);
}

const QHash<QString, KestAuthPlugin::Handler> &KestAuthPlugin::handlers()
{
    // Mechanism name -> handler. A mechanism listed in mechanisms() whose
    // handler is not here answers OperationFailed.
    static const QHash<QString, Handler> table = withAccountHandlers({
        {QStringLiteral("initialise"), &KestAuthPlugin::processInitializeRequest},
        {QStringLiteral("close"), &KestAuthPlugin::processCloseRequest},
        {QStringLiteral("token"), &KestAuthPlugin::processTokenRquest},
        {QStringLiteral("signature"), &KestAuthPlugin::processSignatureRequest},
        {QStringLiteral("loginIdentifier"), &KestAuthPlugin::processLoginIdRequest},
        {QStringLiteral("timeSinceLastManualLogin"), &KestAuthPlugin::processTimeSinceLastManualLoginRequest},
        {QStringLiteral("serverUTCTime"), &KestAuthPlugin::processServerUTCTimeRequest},
        {QStringLiteral("userId"), &KestAuthPlugin::processUserIdRequest},
        {QStringLiteral("emailAddress"), &KestAuthPlugin::processEmailIdRequest},
        {QStringLiteral("zuaAccountId"), &KestAuthPlugin::processZuaAccountIdRequest},
        {QStringLiteral("signIn"), &KestAuthPlugin::processSignInRequest},
        {QStringLiteral("privateMechanism_signOut"), &KestAuthPlugin::processSignOutRequest},
        {QStringLiteral("privateMechanism_ensureToken"), &KestAuthPlugin::processEnsureTokenRequest},
        // Sign-in dialog and terms of service.
        {QStringLiteral("launchSignInUi"), &KestAuthPlugin::processLaunchSignInUiRequest},
        {QStringLiteral("retrieveTermsUrls"), &KestAuthPlugin::processRetrieveTermsUrlsRequest},
        {QStringLiteral("privateMechanism_updateTermsOfAcceptance"),
         &KestAuthPlugin::processUpdateTermsOfAcceptanceRequest},
        {QStringLiteral("privateMechanism_retrieveTermsOfAcceptance"),
         &KestAuthPlugin::processRetrieveTermsOfAcceptanceRequest},
    });
    return table;
}

int KestAuthPlugin::validateClient(const KestAuthSessionData &request, bool needsToken) const
{
    const QString key = request.ConsumerKey();
    if (request.ConsumerSecret().isEmpty())
        return KestZuADefs::MissingConsumerSecret;
    if (!dataProcessor->isValidClientKey(key))
        return KestZuADefs::UnknownClient;
    if (!dataProcessor->isTrustedClient(key, request.ConsumerSecret()))
        return KestZuADefs::UntrustedClient;
    if (needsToken && !dataProcessor->isTokenExisting(key))
        return KestZuADefs::NoToken;
    return 0;
}

void KestAuthPlugin::emitError(int code)
{
    Q_EMIT error(SignOn::Error(code));
}

} // namespace KestZuASignOn
