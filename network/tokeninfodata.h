/*
 * A token, its secret, its lifetime and two times, copied by value into response records. Copying
 * takes these five fields and leaves the QObject base alone.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace ZuaRestHandler {

// An access token as the service issues it.
class TokenInfoData : public QObject
{
    Q_OBJECT

public:
    // Both times start at the moment of construction, not as invalid dates. A token that no
    // response fills therefore carries its creation time as its expiry.
    explicit TokenInfoData(QObject *parent = nullptr)
        : QObject(parent)
        , expires(QDateTime::currentDateTime())
        , authenticationTime(QDateTime::currentDateTime())
    {
    }
    TokenInfoData(const TokenInfoData &other, QObject *parent = nullptr)
        : QObject(parent)
    {
        *this = other;
    }
    TokenInfoData &operator=(const TokenInfoData &other)
    {
        token = other.token;
        tokenSecret = other.tokenSecret;
        ttl = other.ttl;
        expires = other.expires;
        authenticationTime = other.authenticationTime;
        return *this;
    }

    QString token;
    QString tokenSecret;
    qint64 ttl = 0; // time-to-live in seconds
    QDateTime expires;
    QDateTime authenticationTime;
};

} // namespace ZuaRestHandler
