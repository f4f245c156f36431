#pragma once

#include <QObject>

class QNetworkReply;
class QTimerEvent;

namespace ZuaRestHandler {

// The watchdog of one reply. It is the reply's child, so it goes away with the
// reply; if it outlives its interval first, it marks the reply as timed out
// and says so once.
class NetworkReplyContainer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 60000;

    explicit NetworkReplyContainer(QNetworkReply *reply, int timeoutMs = DefaultTimeoutMs);
    ~NetworkReplyContainer() override;

signals:
    void requestTimedOut(QNetworkReply *replyObject);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QNetworkReply *mReply;
    int mTimerId = 0;
};

} // namespace ZuaRestHandler
