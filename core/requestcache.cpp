/*
 * Owns requests by their request id until they are removed, so a refused request can be looked up
 * again by id.
 */
#include "core/requestcache.h"

#include "rest/oauthrequest.h"

namespace KestZuASignOn {

RequestCache::RequestCache() = default;
RequestCache::~RequestCache() = default;

void RequestCache::insert(std::unique_ptr<ZuaRestHandler::OAuthRequest> request)
{
    const int id = request->getRequestId();
    // A second insert under the same id replaces the held request, and the earlier one is deleted.
    mRequests[id] = std::move(request);
}

ZuaRestHandler::OAuthRequest *RequestCache::find(int requestId) const
{
    const auto it = mRequests.find(requestId);
    return it == mRequests.end() ? nullptr : it->second.get();
}

std::vector<int> RequestCache::ids() const
{
    // Ids come out in ascending order, as the map keeps them.
    std::vector<int> result;
    for (const auto &entry : mRequests)
        result.push_back(entry.first);
    return result;
}

bool RequestCache::remove(int requestId)
{
    return mRequests.erase(requestId) > 0;
}

} // namespace KestZuASignOn
