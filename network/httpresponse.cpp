/*
 * Holds one finished reply. Both building constructors stamp the current UTC time as the server
 * time, which the response processor may later replace. Copying keeps every field, including that
 * time and the request id.
 */
#include "network/httpresponse.h"

namespace ZuaRestHandler {

HttpResponse::HttpResponse(QObject *parent)
    : QObject(parent)
    , mServerTime(QDateTime::currentDateTimeUtc())
{
}

HttpResponse::HttpResponse(QNetworkReply::NetworkError errorCode, const QString &data,
                           const QString &consumerKey, int requestId, QObject *parent)
    : QObject(parent)
    , mData(data)
    , mErrorCode(errorCode)
    , mConsumerKey(consumerKey)
    , mServerTime(QDateTime::currentDateTimeUtc())
    , mRequestId(requestId)
{
}

HttpResponse::HttpResponse(const HttpResponse &other)
    : QObject(other.parent())
    , mData(other.mData)
    , mErrorCode(other.mErrorCode)
    , mConsumerKey(other.mConsumerKey)
    , mServerTime(other.mServerTime)
    , mRequestId(other.mRequestId)
{
}

// Assignment copies only the data fields. The target keeps its own QObject parent and identity.
HttpResponse &HttpResponse::operator=(const HttpResponse &other)
{
    mData = other.mData;
    mErrorCode = other.mErrorCode;
    mConsumerKey = other.mConsumerKey;
    mServerTime = other.mServerTime;
    mRequestId = other.mRequestId;
    return *this;
}

HttpResponse::~HttpResponse() = default;

} // namespace ZuaRestHandler
