#pragma once

#include <map>
#include <memory>
#include <vector>

namespace ZuaRestHandler {
class OAuthRequest;
}

namespace KestZuASignOn {

// Requests kept from their send until their answer, so that a request the
// service refused for a wrong clock can be signed again and resent. Owns
// what it holds; whatever is still held when the cache goes is deleted.
class RequestCache
{
public:
    RequestCache();
    ~RequestCache();
    RequestCache(const RequestCache &) = delete;
    RequestCache &operator=(const RequestCache &) = delete;

    void insert(std::unique_ptr<ZuaRestHandler::OAuthRequest> request);
    ZuaRestHandler::OAuthRequest *find(int requestId) const;
    // False when nothing was cached under the id.
    bool remove(int requestId);
    std::vector<int> ids() const;

private:
    std::map<int, std::unique_ptr<ZuaRestHandler::OAuthRequest>> mRequests;
};

} // namespace KestZuASignOn
