#include "core/storedstate.h"

#include <QtTest>

using KestZuASignOn::StoredState;

// The bytes of the stored state, checked against hand-written ones, and what
// a damaged or hostile value does to the decoder.
class tst_StoredState : public QObject
{
    Q_OBJECT

private slots:
    void handWrittenBytes();
    void refusedBytes_data();
    void refusedBytes();
    void everyTruncationRefused();
    void budgetLeavesOutLeastRecentlyUsed();
    void contentIgnoresUseAndOrder();
    void proof_data();
    void proof();
};

// One user and one client, every field set to something recognisable.
static StoredState sample()
{
    StoredState state;
    StoredState::User user;
    user.loginId = QStringLiteral("me");
    user.accountId = QStringLiteral("A");
    user.email = QStringLiteral("\u00e9");
    user.emailVerified = true;
    user.serverTimeDifference = -2;
    state.user = user;
    StoredState::Client c;
    c.consumerKey = QStringLiteral("k");
    c.proofSalt = "SALTSALT";
    c.proof = QByteArray(16, 'P');
    c.service = QStringLiteral("kest");
    c.serverIndex = 5;
    c.token = QStringLiteral("t");
    c.tokenSecret = QStringLiteral("s");
    c.ttl = 3600;
    c.expiresMs = 1000;
    c.authenticationMs = 2000;
    c.validUntilMs = 3000;
    c.acceptedTos = c.acceptedPrivacyPolicy = true;
    c.serviceSpecificTosText = QStringLiteral("x");
    c.proxyUrl = QStringLiteral("http://h");
    c.lastUse = 7;
    state.clients << c;
    return state;
}

// sample() as written by hand: version, user, count, entry. Texts are UTF-8
// after a 16-bit big-endian length; numbers big-endian.
static const QByteArray kSampleHex =
    "01"                                   // format version
    "01" "0002 6d65" "0001 41" "0000" "0000" "0002 c3a9" // user: login id, account id, user id, mobile, e-mail
    "01" "fffffffe"                        // e-mail verified; clock difference -2 s
    "0001"                                 // one client
    "0001 6b" "53414c5453414c54" "50505050505050505050505050505050" // key, salt, proof
    "0004 6b657374" "00000005"             // service, server index
    "0001 74" "0001 73"                    // token, token secret
    "0000000000000e10" "00000000000003e8" "00000000000007d0" "0000000000000bb8" // ttl, expires, authenticated, valid until
    "03" "0000" "0000" "0001 78"           // terms: accepted ToS and privacy policy; texts
    "0008 687474703a2f2f68"                // proxy URL
    "00000007";                            // last used

static QByteArray sampleBytes()
{
    return QByteArray::fromHex(QByteArray(kSampleHex).replace(' ', ""));
}

void tst_StoredState::handWrittenBytes()
{
    QCOMPARE(sample().encode().toHex(), sampleBytes().toHex());
    const auto decoded = StoredState::decode(sampleBytes());
    QVERIFY(decoded);
    QVERIFY(decoded->user);
    QVERIFY(*decoded->user == *sample().user);
    QCOMPARE(decoded->clients.size(), 1);
    const StoredState::Client &c = decoded->clients.first();
    QCOMPARE(c.consumerKey, QStringLiteral("k"));
    QCOMPARE(c.proof, QByteArray(16, 'P'));
    QCOMPARE(c.token, QStringLiteral("t"));
    QCOMPARE(c.validUntilMs, qint64(3000));
    QVERIFY(c.acceptedTos && c.acceptedPrivacyPolicy && !c.acceptedServiceSpecificTos);
    QCOMPARE(c.serviceSpecificTosText, QStringLiteral("x"));
    QCOMPARE(c.proxyUrl, QStringLiteral("http://h"));
    QCOMPARE(c.lastUse, 7u);
    QCOMPARE(decoded->encode(), sampleBytes());

    // Nothing to remember: version, no user, no client.
    QCOMPARE(StoredState().encode().toHex(), QByteArray("01000000"));
    QVERIFY(StoredState::decode(QByteArray::fromHex("01000000")));
}

static QByteArray replaced(int offset, const QByteArray &hex)
{
    QByteArray bytes = sampleBytes();
    const QByteArray with = QByteArray::fromHex(hex);
    return bytes.replace(offset, with.size(), with);
}

void tst_StoredState::refusedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const int userFlags = 1 + 1 + 4 + 3 + 2 + 2 + 4; // version, user present, five texts
    const int count = userFlags + 1 + 4;
    const int entry = count + 2;
    const int terms = entry + 3 + 8 + 16 + 6 + 4 + 3 + 3 + 32;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("version 0") << replaced(0, "00");
    QTest::newRow("version 2, a later plugin's") << replaced(0, "02");
    QTest::newRow("user marker 2") << replaced(1, "02");
    QTest::newRow("unknown user flag") << replaced(userFlags, "05");
    QTest::newRow("one more client than there is") << replaced(count, "0002");
    QTest::newRow("65535 clients") << replaced(count, "ffff");
    QTest::newRow("key longer than the bytes left") << replaced(entry, "ffff");
    QTest::newRow("empty key") << QByteArray::fromHex("010000010000") + sampleBytes().mid(entry + 3);
    QTest::newRow("unknown terms flag") << replaced(terms, "08");
    QTest::newRow("negative time-to-live") << replaced(entry + 3 + 8 + 16 + 6 + 4 + 3 + 3, "ff");
    QTest::newRow("proxy URL longer than the bytes left") << replaced(sampleBytes().size() - 4 - 10, "ffff");
    QTest::newRow("trailing byte") << sampleBytes() + '\0';
    QByteArray twice = sampleBytes();
    twice.replace(count, 2, QByteArray::fromHex("0002"));
    QTest::newRow("one key twice") << twice + sampleBytes().mid(entry);
}

void tst_StoredState::refusedBytes()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!StoredState::decode(bytes));
}

// A value cut anywhere is refused; the decoder never reads past its end
// (the sanitizer build would tell).
void tst_StoredState::everyTruncationRefused()
{
    const QByteArray bytes = sampleBytes();
    for (int size = 0; size < bytes.size(); ++size) {
        QByteArray cut(bytes.constData(), size); // a copy of its own, no bytes after it
        QVERIFY2(!StoredState::decode(cut), qPrintable(QString::number(size)));
    }
}

void tst_StoredState::budgetLeavesOutLeastRecentlyUsed()
{
    StoredState state = sample();
    StoredState::Client c = state.clients.first();
    state.clients.clear();
    for (int i = 0; i < 10; ++i) {
        c.consumerKey = QStringLiteral("client-%1").arg(i);
        c.lastUse = quint32(100 + (i * 7) % 10); // used in a shuffled order
        state.clients << c;
    }
    const int whole = state.encode().size();
    const int entrySize = (whole - StoredState{state.user, {}}.encode().size()) / 10;
    int leftOut = -1;
    const QByteArray bytes = state.encode(whole - 3 * entrySize, &leftOut);
    QCOMPARE(leftOut, 3);
    QVERIFY(bytes.size() <= whole - 3 * entrySize);
    const auto kept = StoredState::decode(bytes);
    QVERIFY(kept);
    QVERIFY(kept->user);
    QCOMPARE(kept->clients.size(), 7);
    for (const StoredState::Client &client : kept->clients)
        QVERIFY2(client.lastUse >= 103, qPrintable(client.consumerKey));
    state.encode(whole, &leftOut);
    QCOMPARE(leftOut, 0);
}

void tst_StoredState::contentIgnoresUseAndOrder()
{
    StoredState a = sample();
    StoredState::Client other = a.clients.first();
    other.consumerKey = QStringLiteral("other");
    a.clients << other;
    StoredState b = a;
    std::reverse(b.clients.begin(), b.clients.end());
    b.clients[0].lastUse = 99;
    QCOMPARE(a.content(), b.content());
    QVERIFY(a.encode() != b.encode());
    b.clients[0].token = QStringLiteral("new");
    QVERIFY(a.content() != b.content());
}

void tst_StoredState::proof_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("proves");
    QTest::newRow("the secret") << QStringLiteral("s3cret") << true;
    QTest::newRow("another") << QStringLiteral("s3creT") << false;
    QTest::newRow("none") << QString() << false;
}

void tst_StoredState::proof()
{
    QFETCH(QString, secret);
    QFETCH(bool, proves);
    // HMAC-SHA256 keyed with the secret over a fixed label, the salt and the
    // key, cut to 16 bytes; computed with Python's hmac module.
    const QByteArray expected = QByteArray::fromHex("42dc79cba68dfef5431c5c929a554838");
    QCOMPARE(StoredState::secretProof(QStringLiteral("s3cret"), QStringLiteral("app"), "SALTSALT"), expected);
    StoredState::Client entry;
    entry.consumerKey = QStringLiteral("app");
    entry.proofSalt = "SALTSALT";
    entry.proof = expected;
    QCOMPARE(StoredState::proves(entry, secret), proves);
    entry.consumerKey = QStringLiteral("app2"); // the proof is bound to its key
    QVERIFY(!StoredState::proves(entry, secret));
    QCOMPARE(StoredState::newProofSalt().size(), StoredState::ProofSaltSize);
}

QTEST_GUILESS_MAIN(tst_StoredState)
#include "tst_storedstate.moc"
