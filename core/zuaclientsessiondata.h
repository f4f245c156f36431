#pragma once

#include "network/termsinfodata.h"
#include "network/tokeninfodata.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace KestZuASignOn {

// One client application known to the core: its registration, its access
// token and the timer that refreshes the token before it runs out.
class ZuaClientSessionData : public QObject
{
    Q_OBJECT

public:
    explicit ZuaClientSessionData(QObject *parent = nullptr);
    ~ZuaClientSessionData() override;

    // Arms the refresh timer for refreshAfterMs, not at all when that is not
    // positive; the token then still has validityMs - refreshAfterMs left.
    // -1 for an impossible pair.
    int setTokenRefresh(qint64 refreshAfterMs, qint64 validityMs);
    // After a failed refresh: try again with what is left, or give up.
    int resheduleTokenRefreshOnNetworkFailure();
    // A token taken back from the stored state with remainingMs of validity
    // left: refreshed at the usual margin, at once inside it, and dropped as
    // after a failed refresh when it has run out.
    void resumeTokenRefresh(qint64 remainingMs);
    // Forgets token and terms state; the client stays registered.
    int clearServiceClientSpecificData();
    // The same, keeping the timer as it is, and announces tokenExpired().
    void clearServiceClientSpecificDataOnRefreshFailure();

    bool isRefreshScheduled() const { return refreshTimer.isActive(); }
    int refreshInterval() const { return refreshTimer.interval(); }

    ZuaRestHandler::TokenInfoData tokenInfo;
    ZuaRestHandler::TermsInfoData termsInfo;
    QString consumerKey;
    QString consumerSecret;
    QString service;
    int serverIndex = 0;
    QString serverBaseUrl;
    qint64 tokenValidity; // ms the token still has when the timer fires
    // Server time, ms since 1970, when the token runs out (0: no token).
    qint64 tokenValidUntilMs = 0;
    // What the stored state keeps instead of the consumer secret.
    QByteArray proofSalt;
    QByteArray secretProof;
    quint32 lastUse = 0; // the core's use counter at the client's last request

signals:
    void refreshToken(const QString &consumerKey, qint64 tokenValidity);
    void tokenExpired(const QString &consumerKey);

public slots:
    void onTimerEvent();

private:
    void clearTokenAndTerms();
    void startRefreshTimer(qint64 intervalMs);

    QTimer refreshTimer;
};

} // namespace KestZuASignOn
