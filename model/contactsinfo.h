#pragma once

#include "model/contact.h"

#include <QByteArray>
#include <QList>

namespace ZuaRestHandler {

// The account's mobile and e-mail contacts, each list in the user's order.
struct ContactsInfo
{
    ContactsInfo() = default;
    // Reads contacts bytes: a count of mobile contacts and their blocks, then
    // a count of e-mail contacts and theirs. Whatever can be read is kept;
    // *ok tells whether the bytes were complete and well formed.
    explicit ContactsInfo(const QByteArray &bytes, bool *ok = nullptr);

    QByteArray serialize() const;

    bool operator==(const ContactsInfo &other) const;
    bool operator!=(const ContactsInfo &other) const { return !(*this == other); }

    QList<Contact> mobileContacts;
    QList<Contact> emailContacts;
};

} // namespace ZuaRestHandler
