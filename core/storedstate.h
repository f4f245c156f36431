#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace KestZuASignOn {

// What the plugin keeps in the daemon's store so that a new plugin process
// can go on where the old one stopped: the signed-in user (never the
// password) and, per client, what its requests need. One value under one
// key, versioned, compact: the daemon merges it into every request.
struct StoredState
{
    struct User
    {
        QString loginId;
        QString accountId;
        QString userName; // the service's user id
        QString mobile;
        QString email;
        bool emailVerified = false;
        bool mobileVerified = false;
        qint32 serverTimeDifference = 0; // seconds, as the time-stamp manager holds it
        bool operator==(const User &o) const;
    };

    struct Client
    {
        QString consumerKey;
        QByteArray proofSalt; // ProofSaltSize random bytes
        QByteArray proof;     // secretProof(consumer secret, key, salt)
        QString service;
        qint32 serverIndex = 0;
        QString token;
        QString tokenSecret;
        qint64 ttl = 0;              // seconds
        qint64 expiresMs = 0;        // the service's expiry, ms since 1970 (0: none)
        qint64 authenticationMs = 0; // ms since 1970 (0: none)
        qint64 validUntilMs = 0;     // server time when the token runs out (0: no token)
        bool acceptedTos = false;
        bool acceptedPrivacyPolicy = false;
        bool acceptedServiceSpecificTos = false;
        QString tosText;
        QString privacyPolicyText;
        QString serviceSpecificTosText;
        // The client's "NetworkProxy" URL (may hold the proxy's password; the
        // store is the daemon's secret one). Empty: the system's settings.
        QString proxyUrl;
        quint32 lastUse = 0; // order of the last requests (higher: later); a full budget leaves out the lowest
    };

    static constexpr quint8 FormatVersion = 1;
    static constexpr int ProofSaltSize = 8;
    static constexpr int ProofSize = 16;
    // More entries than this is not a state this plugin wrote.
    static constexpr int MaxClients = 1000;

    std::optional<User> user;
    QList<Client> clients;

    // The bytes, most recently used clients first; beyond budgetBytes the
    // least recently used entries are left out (their number goes to
    // leftOut). The user record is always written.
    QByteArray encode(int budgetBytes = -1, int *leftOut = nullptr) const;
    // The bytes without the last-use times: equal for two states that differ
    // only in which client was used last.
    QByteArray content() const;
    // Nothing for bytes of another version, truncated, oversized or
    // inconsistent ones.
    static std::optional<StoredState> decode(const QByteArray &bytes);

    // Proof that a request knows the client's consumer secret, without
    // keeping the secret itself.
    static QByteArray secretProof(const QString &consumerSecret, const QString &consumerKey, const QByteArray &salt);
    static QByteArray newProofSalt();
    static bool proves(const Client &entry, const QString &consumerSecret);
};

} // namespace KestZuASignOn
