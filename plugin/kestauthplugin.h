#pragma once

#include <SignOn/AuthPluginInterface>
#include <SignOn/SessionData>
#include <SignOn/UiSessionData>

#include <QHash>
#include <QString>
#include <QStringList>

namespace KestZuASignOn {

// The object the SSO daemon drives: it checks each request, defers it to the
// next turn of the event loop and routes it to the handler of its mechanism.
// Every accepted request ends in exactly one result() or error().
class KestAuthPlugin : public AuthPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(AuthPluginInterface)

public:
    explicit KestAuthPlugin(QObject *parent = nullptr);
    ~KestAuthPlugin() override;

    QString type() const override;
    QStringList mechanisms() const override;
    void cancel() override;
    void process(const SignOn::SessionData &inData, const QString &mechanism = QString()) override;

public Q_SLOTS:
    void userActionFinished(const SignOn::UiSessionData &data) override;
    void execProcess(const SignOn::SessionData &inData, const QString &mechanism);

private:
    using Handler = void (KestAuthPlugin::*)(const SignOn::SessionData &);
    static const QHash<QString, Handler> &handlers();

    void emitError(int code);

    QStringList mechanismList;
    QStringList privateMechanismList;
    bool manualSignIn = false;
    int manualLoginTime = 0;
    int pendingUiRequest = 0;
    QString cachedNewPassword;
    QString dialogSecret;
    QString lastLoginSecret;
};

} // namespace KestZuASignOn
