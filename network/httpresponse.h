#pragma once

#include <QDateTime>
#include <QNetworkReply>
#include <QObject>
#include <QString>

namespace ZuaRestHandler {

// One finished exchange as the response processor reads it: the answer's
// text, the transport's error, the client and request it belongs to, and the
// server's clock reading.
class HttpResponse : public QObject
{
    Q_OBJECT

public:
    explicit HttpResponse(QObject *parent = nullptr);
    HttpResponse(QNetworkReply::NetworkError errorCode, const QString &data,
                 const QString &consumerKey, int requestId, QObject *parent = nullptr);
    // Copies every field and shares the original's parent.
    HttpResponse(const HttpResponse &other);
    HttpResponse &operator=(const HttpResponse &other);
    ~HttpResponse() override;

    QString getData() const { return mData; }
    QNetworkReply::NetworkError errorCode() const { return mErrorCode; }
    QString getConsumerKey() const { return mConsumerKey; }
    int getRequestId() const { return mRequestId; }
    // Our own UTC clock until the processor has read the server's.
    QDateTime getServerTime() const { return mServerTime; }
    void setServerTime(const QDateTime &serverTime) { mServerTime = serverTime; }

private:
    QString mData;
    QNetworkReply::NetworkError mErrorCode = QNetworkReply::NoError;
    QString mConsumerKey;
    QDateTime mServerTime;
    int mRequestId = 0;
};

} // namespace ZuaRestHandler
