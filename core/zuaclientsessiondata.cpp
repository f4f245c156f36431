#include "core/zuaclientsessiondata.h"

#include "core/logging.h"
#include "core/tokenrefreshpolicy.h"

namespace KestZuASignOn {

using namespace TokenRefreshPolicy;

ZuaClientSessionData::ZuaClientSessionData(QObject *parent)
    : QObject(parent)
    , tokenValidity(ResetValidity)
{
    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, &ZuaClientSessionData::onTimerEvent);
}

ZuaClientSessionData::~ZuaClientSessionData()
{
    refreshTimer.stop();
}

int ZuaClientSessionData::setTokenRefresh(qint64 refreshAfterMs, qint64 validityMs)
{
    refreshTimer.stop();
    if (validityMs < refreshAfterMs) {
        qCWarning(lcCore) << "Unexpected case. This timeout value is impossible";
        return -1;
    }
    tokenValidity = validityMs - refreshAfterMs;
    if (tokenValidity > 2) {
        // A token that lives no longer than the margin gets no refresh at all:
        // one due at once would be followed by the next as soon as it was
        // answered. Each refresh is armed by the answer to the one before, so
        // with a wait of at least a second (time-to-live counts whole seconds)
        // refreshes never follow each other faster than the service answers.
        if (refreshAfterMs > 0)
            startRefreshTimer(refreshAfterMs);
        return 0;
    }
    clearServiceClientSpecificDataOnRefreshFailure();
    return 0;
}

int ZuaClientSessionData::resheduleTokenRefreshOnNetworkFailure()
{
    tokenValidity = qint64(double(tokenValidity - RetryDeduction) * RetryFactor);
    if (tokenValidity < MinimumValidity)
        clearServiceClientSpecificDataOnRefreshFailure();
    else
        startRefreshTimer(tokenValidity);
    return 0;
}

void ZuaClientSessionData::resumeTokenRefresh(qint64 remainingMs)
{
    if (remainingMs <= 0) {
        refreshTimer.stop();
        clearServiceClientSpecificDataOnRefreshFailure();
    } else if (remainingMs <= RefreshMargin) {
        // The old process would have refreshed it by now: the token is still
        // good, so it is refreshed even with less than the minimum left.
        refreshTimer.stop();
        tokenValidity = remainingMs;
        emit refreshToken(consumerKey, tokenValidity);
    } else {
        setTokenRefresh(remainingMs - RefreshMargin, remainingMs);
    }
}

void ZuaClientSessionData::onTimerEvent()
{
    if (tokenValidity < MinimumValidity)
        clearServiceClientSpecificDataOnRefreshFailure();
    else
        emit refreshToken(consumerKey, tokenValidity);
}

int ZuaClientSessionData::clearServiceClientSpecificData()
{
    refreshTimer.stop();
    clearTokenAndTerms();
    return 0;
}

void ZuaClientSessionData::clearServiceClientSpecificDataOnRefreshFailure()
{
    clearTokenAndTerms();
    emit tokenExpired(consumerKey);
}

void ZuaClientSessionData::clearTokenAndTerms()
{
    tokenInfo = ZuaRestHandler::TokenInfoData();
    termsInfo = ZuaRestHandler::TermsInfoData();
    tokenValidity = ResetValidity;
    tokenValidUntilMs = 0;
}

void ZuaClientSessionData::startRefreshTimer(qint64 intervalMs)
{
    // A token that lives longer than a timer can count is refreshed when the
    // longest interval runs out: early, but never after it has expired.
    refreshTimer.start(int(qMin(intervalMs, LongestTimerInterval)));
}

} // namespace KestZuASignOn
