/*
 * Looks up one account in the libaccounts database and copies out what an SSO client needs to
 * authenticate, or puts a readable reason in error. The checks run in order: database opened,
 * account exists, provider is "kest", a service is chosen, account and service are enabled, a
 * stored identity is set. The first failing check returns false with auth unchanged.
 */
#include "accountauth.h"

#include <Accounts/Account>
#include <Accounts/AccountService>
#include <Accounts/AuthData>
#include <Accounts/Manager>

#include <QStringList>

namespace {

const QString kProvider = QStringLiteral("kest");

QString serviceNames(const Accounts::ServiceList &services)
{
    QStringList names;
    for (const Accounts::Service &service : services)
        names << service.name();
    return names.join(QStringLiteral(", "));
}

} // namespace

bool readAccountAuth(quint32 accountId, const QString &serviceName, AccountAuth &auth, QString &error)
{
    Accounts::Manager manager;
    // Without a database (or a session bus) the manager is an empty shell.
    if (manager.lastError().type() != Accounts::Error::NoError) {
        // libaccounts-qt leaves the message empty here; name what it needs.
        error = QStringLiteral("cannot open the accounts database (libaccounts needs a D-Bus session bus and "
                               "the database directory, $ACCOUNTS or ~/.config/libaccounts-glib)");
        return false;
    }
    // A null account means no such id.
    Accounts::Account *account = manager.account(accountId);
    if (!account) {
        error = QStringLiteral("no account %1 in the accounts database").arg(accountId);
        return false;
    }
    if (account->providerName() != kProvider) {
        error = QStringLiteral("account %1 belongs to provider \"%2\", not \"%3\"")
                    .arg(accountId).arg(account->providerName(), kProvider);
        return false;
    }

    // A client application passes over disabled accounts and services; so does this.
    const Accounts::ServiceList services = account->services();
    // Left invalid when the account has no services, so the AccountService below uses the
    // account's own settings.
    Accounts::Service service;
    if (!serviceName.isEmpty()) {
        service = manager.service(serviceName);
        // A named service must exist and belong to this account; the message lists the services it
        // does have.
        if (!service.isValid() || !services.contains(service)) {
            error = QStringLiteral("account %1 has no service \"%2\" (it has: %3)")
                        .arg(accountId).arg(serviceName, serviceNames(services));
            return false;
        }
    } else if (services.size() == 1) {
        service = services.first();
    } else if (services.size() > 1) {
        error = QStringLiteral("account %1 has several services (%2): choose one with --service")
                    .arg(accountId).arg(serviceNames(services));
        return false;
    }
    Accounts::AccountService accountService(account, service);
    // The message names the service only when one was chosen.
    if (!account->isEnabled() || !accountService.isEnabled()) {
        error = service.isValid()
            ? QStringLiteral("service \"%1\" of account %2 is disabled").arg(service.name()).arg(accountId)
            : QStringLiteral("account %1 is disabled").arg(accountId);
        return false;
    }

    const Accounts::AuthData data = accountService.authData();
    // A CredentialsId of 0 means no stored identity is linked.
    if (data.credentialsId() == 0) {
        error = QStringLiteral("account %1 has no credentials: set its \"CredentialsId\" to a stored identity "
                               "(kestauth-client create-identity)").arg(accountId);
        return false;
    }
    auth.credentialsId = data.credentialsId();
    auth.method = data.method();
    auth.mechanism = data.mechanism();
    auth.parameters = data.parameters();
    return true;
}
