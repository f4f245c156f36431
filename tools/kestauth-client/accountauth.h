#pragma once

#include <QString>
#include <QVariantMap>

// What a client application takes from an account of the accounts database
// (libaccounts) to authenticate through the SSO daemon: the stored identity
// ("CredentialsId") and the auth data of the account's service.
struct AccountAuth
{
    quint32 credentialsId = 0;
    QString method;
    QString mechanism;
    QVariantMap parameters;
};

// Reads account ACCOUNTID of provider "kest". SERVICENAME chooses the service;
// empty means the account's only service (or the account's own settings when
// it has none). On failure returns false and says why in ERROR.
bool readAccountAuth(quint32 accountId, const QString &serviceName, AccountAuth &auth, QString &error);
