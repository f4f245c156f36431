#pragma once

#include "network/netrequesttype.h"

#include <QAtomicInt>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

namespace ZuaRestHandler {

// A ready-to-send HTTP request as the transport reads it: URL, REST verb,
// form body and headers, tagged with the client it serves and a process-wide
// unique id that its response carries back.
class HttpRequest : public QObject
{
    Q_OBJECT

public:
    HttpRequest(const QString &consumerKey, NetRequestType type, QObject *parent = nullptr);
    // Copies every field, the id included, and shares the original's parent.
    HttpRequest(const HttpRequest &other);
    ~HttpRequest() override;

    QUrl getUrl() const { return mUrl; }
    void setUrl(const QUrl &url) { mUrl = url; }
    QString getTypOfRequest() const { return mTypeOfRequest; }
    void setTypeOfRequest(const QString &verb) { mTypeOfRequest = verb; }
    QString getHttpBody() const { return mHttpBody; }
    void setHttpBody(const QString &body) { mHttpBody = body; }
    QMap<QString, QString> getHeaders() const { return mHeaders; }
    void setHeaders(const QMap<QString, QString> &headers) { mHeaders = headers; }
    QString getConsumerKey() const { return mConsumerKey; }
    NetRequestType getRequestType() const { return mRequestType; }
    int getRequestId() const { return mRequestId; }

private:
    QUrl mUrl;
    QString mTypeOfRequest;
    QString mHttpBody;
    QMap<QString, QString> mHeaders;
    QString mConsumerKey;
    NetRequestType mRequestType;
    int mRequestId;

    static QAtomicInt mRequestCounter;
};

} // namespace ZuaRestHandler
