/*
 * Starts one timer per reply when it is built. When that timer fires, it stops the timer, tags the
 * reply with a "timeoutRequest" property and emits requestTimedOut once.
 */
#include "network/networkreplycontainer.h"

#include <QNetworkReply>
#include <QTimerEvent>

namespace ZuaRestHandler {

NetworkReplyContainer::NetworkReplyContainer(QNetworkReply *reply, int timeoutMs)
    : QObject(reply)
    , mReply(reply)
    , mTimerId(startTimer(timeoutMs))
{
}

NetworkReplyContainer::~NetworkReplyContainer() = default;

void NetworkReplyContainer::timerEvent(QTimerEvent *event)
{
    // Only this container's own timer counts; events for any other timer id are ignored.
    if (event->timerId() != mTimerId)
        return;
    killTimer(mTimerId); // fires once
    mTimerId = 0;
    mReply->setProperty("timeoutRequest", 1);
    emit requestTimedOut(mReply);
}

} // namespace ZuaRestHandler
