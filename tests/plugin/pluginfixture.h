#pragma once

// The plugin with its session core at hand, so that a test can put a client
// in any state without a service. Requests run through execProcess, within
// the call: no network reply is delivered while a test looks at the answer.

#include "core/kestauthdataprocessor.h"
#include "core/zuaclientsessiondata.h"
#include "plugin/forgotpasswordcommand.h"
#include "plugin/kestauthplugin.h"

#include <SignOn/Error>

#include <QFileInfo>
#include <QStringList>
#include <QtTest>
#include <QVariantMap>

namespace PluginFixture {

const QString kKey = QStringLiteral("app");
const QString kSecret = QStringLiteral("app-secret");
const QString kToken = QStringLiteral("app-token");

enum class Client {
    Unknown,      // never registered
    NoToken,      // registered, nobody signed in for it
    TermsPending, // a token, terms of service still to accept
    Ready,        // a token with its refresh timer, terms accepted
    // Ready, signed in through the sign-in dialog: the plugin remembers the
    // password typed there (kDialogPassword) for sign-ins that bring none.
    DialogPassword,
};

const QString kDialogPassword = QStringLiteral("typed-pw");

// The service's answer to a sign-in: accepted (errorCode 0) or refused.
inline ZuaRestHandler::TokenCreationResponse signInAnswer(int requestId, int errorCode, int serverOffsetSecs = 0)
{
    ZuaRestHandler::TokenCreationResponse response;
    response.consumerKey = kKey;
    response.requestId = requestId;
    response.errorCode = errorCode;
    response.serverTime = QDateTime::currentDateTimeUtc().addSecs(serverOffsetSecs);
    if (errorCode == 0) {
        response.accountId = QStringLiteral("ACC-1");
        response.tokenInfo.token = kToken;
        response.tokenInfo.tokenSecret = QStringLiteral("token-secret");
        response.tokenInfo.ttl = 3600;
        response.tokenInfo.authenticationTime = response.serverTime;
        response.termsInfo.hasAcceptedTos = response.termsInfo.hasAcceptedPrivacyPolicy
            = response.termsInfo.hasAcceptedServiceSpecificTos = true;
    }
    return response;
}


class Plugin
{
public:
    Plugin()
        : core(plugin.findChild<KestZuASignOn::KestAuthDataProcessor *>())
    {
        QObject::connect(&plugin, &AuthPluginInterface::result, [this](const SignOn::SessionData &data) {
            emitted << QStringLiteral("result");
            result = data.toMap();
        });
        QObject::connect(&plugin, &AuthPluginInterface::error, [this](const SignOn::Error &error) {
            emitted << QStringLiteral("error %1").arg(error.type());
            if (!error.message().isEmpty())
                emitted << QStringLiteral("error message ") + error.message();
        });
        QObject::connect(&plugin, &AuthPluginInterface::store, [this](const SignOn::SessionData &data) {
            emitted << QStringLiteral("store");
            stored = data.toMap();
        });
        QObject::connect(&plugin, &AuthPluginInterface::statusChanged,
                         [this](AuthPluginState state, const QString &text) {
                             emitted << QStringLiteral("status %1 %2").arg(int(state)).arg(text);
                         });
    }

    // The client as the plugin has stored it: a request that changes nothing
    // stores nothing.
    void setClient(Client state, const QString &key = kKey)
    {
        putClient(state, key);
        emit core->stateChanged();
        emitted.clear();
        stored.clear();
    }

    void putClient(Client state, const QString &key)
    {
        if (state == Client::Unknown)
            return;
        core->registerNewClient(key, kSecret, QStringLiteral("kest"), 5);
        if (state == Client::NoToken)
            return;
        if (state == Client::DialogPassword)
            return signInThroughDialog(key);
        KestZuASignOn::ZuaClientSessionData *session = core->getClientData(key);
        session->tokenInfo.token = kToken;
        session->tokenInfo.tokenSecret = QStringLiteral("token-secret");
        session->tokenInfo.ttl = 3600;
        session->setTokenRefresh(3300000, 3600000);
        if (state == Client::Ready) {
            session->termsInfo.hasAcceptedTos = session->termsInfo.hasAcceptedPrivacyPolicy
                = session->termsInfo.hasAcceptedServiceSpecificTos = true;
        }
    }

    void signInThroughDialog(const QString &key)
    {
        if (!QFileInfo::exists(KestZuASignOn::ForgotPasswordCommand::defaultProgram()))
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^KEST ACCOUNTS UI exe is missing")));
        const QVariantMap asked{{QStringLiteral("ConsumerKey"), key}, {QStringLiteral("ConsumerSecret"), kSecret},
                                {QStringLiteral("UserName"), QStringLiteral("user")}};
        run(QStringLiteral("launchSignInUi"), asked);
        QVariantMap typed = asked;
        typed.insert(QStringLiteral("Secret"), kDialogPassword);
        typed.insert(QStringLiteral("QueryErrorCode"), 0);
        plugin.userActionFinished(SignOn::UiSessionData(typed));
        auto accepted = signInAnswer(core->cachedRequestIds().back(), 0);
        accepted.consumerKey = key;
        core->processSignInResponse(accepted);
    }

    // What the plugin emitted while handling the request, in order.
    QStringList run(const QString &mechanism, const QVariantMap &request)
    {
        emitted.clear();
        result.clear();
        stored.clear();
        plugin.execProcess(SignOn::SessionData(request), mechanism);
        return emitted;
    }

    // Declared first so that they outlive the plugin that reports into them.
    QStringList emitted;
    QVariantMap result;
    QVariantMap stored;
    KestZuASignOn::KestAuthPlugin plugin;
    KestZuASignOn::KestAuthDataProcessor *core;
};

} // namespace PluginFixture
