/*
 * Pins the byte format of a contact and of the contact lists, and how reading behaves on damaged
 * input. A contact is its address as a Qt 4.8 string (32-bit byte length, then UTF-16 units)
 * followed by the preferred and verified flags. A list is a 32-bit count of contacts, each wrapped
 * in a block with its own 32-bit length, mobile contacts before e-mail contacts. On a fault the
 * reader reports failure through its flag and keeps the contacts it finished before the fault.
 */
#include "model/contactsinfo.h"

#include "qt48bytes.h"

#include <QtTest>

using ZuaRestHandler::Contact;
using ZuaRestHandler::ContactsInfo;

// Two mobile contacts and one e-mail contact, with every flag combination
// that tells the fields apart, and their hand-computed bytes.
static ContactsInfo sampleContacts()
{
    ContactsInfo info;
    info.mobileContacts << Contact(QStringLiteral("+1"), true, false)
                        << Contact(QStringLiteral("+2"), false, true);
    info.emailContacts << Contact(QStringLiteral("a@b"), true, true);
    return info;
}

// Block length 0x0a is 10: the 4-byte string length, the two UTF-16 units of "+1" and the two flag
// bytes; "a@b" makes 4 + 6 + 2 = 12, which is 0x0c.
static const char sampleHex[] =
    "00000002"                                // mobile contacts
    "0000000a 00000004 002b 0031 01 00"       // "+1", preferred
    "0000000a 00000004 002b 0032 00 01"       // "+2", verified
    "00000001"                                // e-mail contacts
    "0000000c 00000006 0061 0040 0062 01 01"; // "a@b", preferred, verified

class tst_ContactsInfo : public QObject
{
    Q_OBJECT

private slots:
    void contactBytes();
    void contactsBytes();
    void emptyLists();
    void roundTripKeepsOrderAndFlags();
    void corruptInput_data();
    void corruptInput();
    void everyTruncationFails();
};

void tst_ContactsInfo::contactBytes()
{
    const Contact contact(QStringLiteral("+3581"), true, false);
    // A lone contact has no block length: 0x0a is the byte length of the five UTF-16 units, then
    // preferred 01 and verified 00.
    const QByteArray expected = hex("0000000a 002b 0033 0035 0038 0031 01 00");
    QCOMPARE(contact.serialize(), expected);

    bool ok = false;
    QCOMPARE(Contact(expected, &ok), contact);
    QVERIFY(ok);
}

void tst_ContactsInfo::contactsBytes()
{
    QCOMPARE(sampleContacts().serialize(), hex(sampleHex));

    bool ok = false;
    const ContactsInfo read(hex(sampleHex), &ok);
    QVERIFY(ok);
    QCOMPARE(read, sampleContacts());
}

void tst_ContactsInfo::emptyLists()
{
    QCOMPARE(ContactsInfo().serialize(), hex("00000000 00000000"));
    bool ok = false;
    QCOMPARE(ContactsInfo(hex("00000000 00000000"), &ok), ContactsInfo());
    QVERIFY(ok);
}

void tst_ContactsInfo::roundTripKeepsOrderAndFlags()
{
    ContactsInfo info;
    for (int i = 0; i < 5; ++i)
        info.mobileContacts << Contact(QString::number(i), i % 2 == 0, i % 3 == 0);
    info.emailContacts << Contact(QStringLiteral("\u00e9@x.fi"), false, false)
                       << Contact(QString(), true, true);

    bool ok = false;
    const ContactsInfo read(info.serialize(), &ok);
    QVERIFY(ok);
    QCOMPARE(read.mobileContacts, info.mobileContacts);
    QCOMPARE(read.emailContacts, info.emailContacts);
}

void tst_ContactsInfo::corruptInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mobileRead");
    QTest::addColumn<int>("emailRead");

    // Whatever was complete before the fault is kept; nothing after it.
    QTest::newRow("empty") << QByteArray() << 0 << 0;
    QTest::newRow("count without contacts") << hex("ffffffff") << 0 << 0;
    QTest::newRow("count beyond contacts")
        << hex("00000003 0000000a 00000004 002b 0031 01 00") << 1 << 0;
    QTest::newRow("block length beyond input") << hex("00000001 7fffffff 00000004 002b") << 0 << 0;
    // The block claims 5 bytes, too few for the 4-byte string length plus the 4 bytes it
    // announces; the read fails although more input follows the block.
    QTest::newRow("contact block too short") << hex("00000001 00000005 00000004 002b") << 0 << 0;
    // String length 8 runs past the 6-byte block even though the input holds enough bytes, so a
    // string is bounded by its block.
    QTest::newRow("address beyond block")
        << hex("00000001 00000006 00000008 002b 0031 01 00 00000000") << 0 << 0;
    // Length 3 is odd, which no UTF-16 text can have, so the read fails though the block is long
    // enough.
    QTest::newRow("odd address length")
        << hex("00000001 0000000a 00000003 002b 0031 01 00 00000000") << 0 << 0;
    QTest::newRow("e-mail count missing") << hex("00000000") << 0 << 0;
    QTest::newRow("e-mail count beyond contacts") << hex("00000000 7fffffff 00000000") << 0 << 0;
}

void tst_ContactsInfo::corruptInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, mobileRead);
    QFETCH(int, emailRead);

    // The flag starts at the opposite of the expected outcome, so a reader that never writes it
    // fails the test.
    bool ok = true;
    const ContactsInfo read(bytes, &ok);
    QVERIFY(!ok);
    QCOMPARE(read.mobileContacts.size(), mobileRead);
    QCOMPARE(read.emailContacts.size(), emailRead);
}

void tst_ContactsInfo::everyTruncationFails()
{
    const QByteArray whole = hex(sampleHex);
    for (int length = 0; length < whole.size(); ++length) {
        bool ok = true;
        const ContactsInfo read(whole.left(length), &ok);
        QVERIFY2(!ok, qPrintable(QStringLiteral("accepted %1 of %2 bytes").arg(length).arg(whole.size())));
        // A cut anywhere before the last byte can complete at most two of the three contacts.
        QVERIFY(read.mobileContacts.size() + read.emailContacts.size() < 3);
    }
}

QTEST_GUILESS_MAIN(tst_ContactsInfo)
#include "tst_contactsinfo.moc"
