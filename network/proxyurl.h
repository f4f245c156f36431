#pragma once

#include <QNetworkProxy>
#include <QString>

namespace ZuaRestHandler {

// A proxy given as a URL, as a client passes it in "NetworkProxy":
// "http://[user:password@]host[:port]" (port 8080 when left out) or
// "socks5://[user:password@]host[:port]" (port 1080). Anything else, a path
// or query included, is refused (false) rather than guessed at: a request
// then never goes out directly when its client asked for a proxy.
bool parseProxyUrl(const QString &text, QNetworkProxy *proxy);

} // namespace ZuaRestHandler
