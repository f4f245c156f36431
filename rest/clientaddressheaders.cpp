#include "rest/clientaddressheaders.h"

#include "rest/localaddresscache.h"

#include <QStringList>

namespace ZuaRestHandler {

namespace {

ClientAddressHeaders::AddressSource &addressSource()
{
    static ClientAddressHeaders::AddressSource source;
    return source;
}

// The service wants a routable IPv4 address; loopback and IPv6 are passed over.
bool passedOver(const QString &address)
{
    return address == QLatin1String("127.0.0.1") || address.contains(QLatin1Char(':'));
}

} // namespace

void ClientAddressHeaders::fill(QMap<QString, QString> &headers, const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return;

    QStringList texts;
    texts.reserve(addresses.size());
    for (const QHostAddress &address : addresses)
        texts.append(address.toString());

    int chosen = 0;
    while (passedOver(texts.at(chosen)) && chosen + 1 < texts.size())
        ++chosen;
    const QString &client = texts.at(chosen);
    headers.insert(QStringLiteral("True-Client-IP"), client);
    headers.insert(QStringLiteral("X-Taliq-Original-IP"), client);
    headers.insert(QStringLiteral("X-Taliq-Original-User-IP"), client);

    // The last address never takes part; the separator follows every usable
    // address except one at the last position examined.
    const int last = texts.size() - 2;
    QString forwardedFor;
    for (int i = 0; i <= last; ++i) {
        if (passedOver(texts.at(i)))
            continue;
        forwardedFor += texts.at(i);
        if (i != last)
            forwardedFor += QLatin1Char(',');
    }
    headers.insert(QStringLiteral("X-Forwarded-For"), forwardedFor);
}

QList<QHostAddress> ClientAddressHeaders::localAddresses()
{
    const AddressSource &source = addressSource();
    return source ? source() : LocalAddressCache::addresses();
}

void ClientAddressHeaders::setAddressSource(AddressSource source)
{
    addressSource() = std::move(source);
}

} // namespace ZuaRestHandler
