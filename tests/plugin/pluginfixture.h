#pragma once

// The plugin with its session core at hand, so that a test can put a client
// in any state without a service. Requests run through execProcess, within
// the call: no network reply is delivered while a test looks at the answer.

#include "core/kestauthdataprocessor.h"
#include "core/zuaclientsessiondata.h"
#include "plugin/kestauthplugin.h"

#include <SignOn/Error>

#include <QStringList>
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
};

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

    void setClient(Client state, const QString &key = kKey)
    {
        if (state == Client::Unknown)
            return;
        core->registerNewClient(key, kSecret, QStringLiteral("kest"), 5);
        if (state == Client::NoToken)
            return;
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
