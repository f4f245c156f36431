/*
 * The mobile list is written first, then the e-mail list. Each list is a count followed by one
 * block per contact, and the bytes constructor reads them back in that order. Equality compares
 * both lists in order.
 */
#include "model/contactsinfo.h"

#include "model/recordreader.h"
#include "model/recordwriter.h"

namespace ZuaRestHandler {

namespace {

// Each contact goes in as its own block, which is the form readList takes apart again with
// readBlock.
void writeList(RecordWriter &out, const QList<Contact> &contacts)
{
    out << quint32(contacts.size());
    for (const Contact &contact : contacts)
        out.writeBlock(contact.serialize());
}

// The count is not trusted: the loop ends at the first contact that the
// input cannot hold, and nothing is reserved ahead.
bool readList(RecordReader &in, QList<Contact> &contacts)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        const QByteArray block = in.readBlock();
        if (!in.ok())
            return false;
        bool contactOk = false;
        Contact contact(block, &contactOk);
        if (!contactOk)
            return false;
        contacts.append(contact);
    }
    return in.ok();
}

} // namespace

ContactsInfo::ContactsInfo(const QByteArray &bytes, bool *ok)
{
    RecordReader in(bytes);
    // Because && stops early, a broken mobile list means the e-mail list is never read. In that
    // case emailContacts stays empty, while mobileContacts keeps the contacts read before the
    // break.
    const bool complete = readList(in, mobileContacts) && readList(in, emailContacts);
    if (ok)
        *ok = complete;
}

QByteArray ContactsInfo::serialize() const
{
    RecordWriter out;
    writeList(out, mobileContacts);
    writeList(out, emailContacts);
    return out.bytes();
}

bool ContactsInfo::operator==(const ContactsInfo &other) const
{
    return mobileContacts == other.mobileContacts && emailContacts == other.emailContacts;
}

} // namespace ZuaRestHandler
