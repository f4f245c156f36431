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
