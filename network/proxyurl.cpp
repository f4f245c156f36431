/*
 * Parses a proxy URL into a QNetworkProxy. It takes only "http" or "socks5" with a host and, at
 * most, a bare "/" path; a query or fragment refuses the URL. On any refusal the output is left
 * untouched.
 */
#include "network/proxyurl.h"

#include <QUrl>

namespace ZuaRestHandler {

bool parseProxyUrl(const QString &text, QNetworkProxy *proxy)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return false;
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type;
    int defaultPort;
    if (scheme == QLatin1String("http")) {
        type = QNetworkProxy::HttpProxy;
        defaultPort = 8080;
    } else if (scheme == QLatin1String("socks5")) {
        type = QNetworkProxy::Socks5Proxy;
        defaultPort = 1080;
    } else {
        return false;
    }
    const int port = url.port(defaultPort);
    if (port <= 0)
        return false;
    *proxy = QNetworkProxy(type, url.host(), quint16(port), url.userName(), url.password());
    return true;
}

} // namespace ZuaRestHandler
