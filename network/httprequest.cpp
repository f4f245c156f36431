/*
 * Builds requests stamped with an id drawn from one counter shared across the process. A copy
 * keeps its original's id, so both match the same response.
 */
#include "network/httprequest.h"

namespace ZuaRestHandler {

// Ids start at 1001 and rise by one for each request built with the first constructor.
QAtomicInt HttpRequest::mRequestCounter(1001);

HttpRequest::HttpRequest(const QString &consumerKey, NetRequestType type, QObject *parent)
    : QObject(parent)
    , mConsumerKey(consumerKey)
    , mRequestType(type)
    , mRequestId(mRequestCounter.fetchAndAddOrdered(1))
{
}

HttpRequest::HttpRequest(const HttpRequest &other)
    : QObject(other.parent())
    , mUrl(other.mUrl)
    , mTypeOfRequest(other.mTypeOfRequest)
    , mHttpBody(other.mHttpBody)
    , mHeaders(other.mHeaders)
    , mConsumerKey(other.mConsumerKey)
    , mRequestType(other.mRequestType)
    , mRequestId(other.mRequestId)
{
}

HttpRequest::~HttpRequest() = default;

} // namespace ZuaRestHandler
