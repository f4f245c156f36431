#pragma once

#include <SignOn/SessionData>

#include <QDateTime>

namespace KestZuASignOn {

// Typed view over a request or result dictionary. A fresh object carries
// "ManualSignIn", "VerifyUser" (both false) and "ZuaIdHashRequestType" (0), so
// every result built from one has these keys too.
class KestAuthSessionData : public SignOn::SessionData
{
public:
    KestAuthSessionData()
    {
        setManualSignIn(false);
        setVerifyUser(false);
        setZuaIdHashRequestType(0);
    }

    SIGNON_SESSION_DECLARE_PROPERTY(QString, ConsumerKey)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, ConsumerSecret)
    SIGNON_SESSION_DECLARE_PROPERTY(bool, ManualSignIn)
    SIGNON_SESSION_DECLARE_PROPERTY(bool, VerifyUser)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, Token)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, UserId)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, LoginId)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, EmailAddress)
    SIGNON_SESSION_DECLARE_PROPERTY(int, MechanismType)
    SIGNON_SESSION_DECLARE_PROPERTY(int, ZuaIdHashRequestType)

    // Request keys.
    SIGNON_SESSION_DECLARE_PROPERTY(int, ServerUrlValue)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, KestService)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, SignatureBaseString)

    // Result keys.
    SIGNON_SESSION_DECLARE_PROPERTY(bool, EmailAddressVerified)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, MobilePhoneNumber)
    SIGNON_SESSION_DECLARE_PROPERTY(bool, MobilePhoneNumberVerified)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, ZuaAccountId)
    SIGNON_SESSION_DECLARE_PROPERTY(int, TimeSinceLastManualLogin)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, AccountIdHash)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, Signature)

    // Travels as a 64-bit count of milliseconds since the epoch (UTC).
    void setServerUTCTime(const QDateTime &time)
    {
        m_data.insert(QStringLiteral("ServerUTCTime"), qint64(time.toMSecsSinceEpoch()));
    }
};

} // namespace KestZuASignOn
