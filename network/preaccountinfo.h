#pragma once

#include <QLocale>
#include <QString>

namespace ZuaRestHandler {

// An account the service detected for this device before registration.
struct PreAccountInfo
{
    QString username;
    QString preAccountId;
    QString mobile;
    QLocale::Country country = QLocale::AnyCountry;
};

} // namespace ZuaRestHandler
