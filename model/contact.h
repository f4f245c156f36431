#pragma once

#include <QByteArray>
#include <QString>

namespace ZuaRestHandler {

// One mobile number or e-mail address of the account.
struct Contact
{
    Contact() = default;
    Contact(const QString &address, bool preferred, bool verified);
    // Reads a contact block (address, preferred, verified). A short or
    // corrupt block leaves the missing fields at their defaults and sets
    // *ok to false.
    explicit Contact(const QByteArray &bytes, bool *ok = nullptr);

    // The contact block that the contacts bytes nest per contact.
    QByteArray serialize() const;

    bool operator==(const Contact &other) const;
    bool operator!=(const Contact &other) const { return !(*this == other); }

    QString address; // a mobile number or an e-mail address
    bool preferred = false;
    bool verified = false;
};

} // namespace ZuaRestHandler
