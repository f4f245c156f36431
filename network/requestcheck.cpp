#include "network/requestcheck.h"

#include "network/httprequest.h"

#include <QMap>

namespace ZuaRestHandler {

namespace {

bool hasControlCharacter(const QString &text)
{
    // C0, DEL and C1; HTTP would allow a tab inside a value, but no value of
    // ours has a reason to carry one.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

QString RequestCheck::refusal(const HttpRequest &request)
{
    const QMap<QString, QString> headers = request.getHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().isEmpty() || hasControlCharacter(it.key()))
            return QStringLiteral("a header name is empty or holds a control character");
        if (hasControlCharacter(it.value()))
            return QStringLiteral("the value of header %1 holds a control character").arg(it.key());
    }
    if (hasControlCharacter(request.getTypOfRequest()))
        return QStringLiteral("the REST verb holds a control character");
    return QString();
}

} // namespace ZuaRestHandler
