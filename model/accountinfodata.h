#pragma once

#include <QObject>
#include <QString>

namespace ZuaRestHandler {

// The account as the service reports it with a sign-in or registration.
class AccountInfoData : public QObject
{
    Q_OBJECT

public:
    explicit AccountInfoData(QObject *parent = nullptr) : QObject(parent) {}
    AccountInfoData(const AccountInfoData &other, QObject *parent = nullptr)
        : QObject(parent)
    {
        *this = other;
    }
    AccountInfoData &operator=(const AccountInfoData &other)
    {
        username = other.username;
        mobile = other.mobile;
        email = other.email;
        emailVerified = other.emailVerified;
        mobileVerified = other.mobileVerified;
        return *this;
    }

    QString username; // the service's user id
    QString mobile;
    QString email;
    bool emailVerified = false;
    bool mobileVerified = false;
};

} // namespace ZuaRestHandler
