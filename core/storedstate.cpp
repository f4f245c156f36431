/*
 * Turns the stored state into a compact big-endian byte form and parses it back, refusing anything
 * malformed. The form is a version byte, an optional user record, a 16-bit client count and the
 * client entries. encode keeps the most recently used entries that fit a byte budget. content
 * gives a key-sorted form without use counters, so two states with the same data compare equal.
 * Each entry carries a truncated HMAC-SHA256 of its salt and key under the consumer secret, and
 * proves checks it before a client is taken back.
 */
#include "core/storedstate.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace KestZuASignOn {

namespace {

// Readers refuse a flag byte with any bit outside UserFlags or TermsFlags set.
enum UserFlag : quint8 { EmailVerified = 1, MobileVerified = 2, UserFlags = 3 };
enum TermsFlag : quint8 { AcceptedTos = 1, AcceptedPrivacyPolicy = 2, AcceptedServiceSpecificTos = 4, TermsFlags = 7 };
// 65,535 is the largest value the 16-bit length can hold.
constexpr int kLongestText = 0xffff; // a text is its UTF-8 bytes after a 16-bit length

// Texts are written as UTF-8 with a 16-bit length: half the size of
// QDataStream's own QString, and the state travels with every request.
bool writeText(QDataStream &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 40,000 two-byte characters make 80,000 bytes
    // and nothing is written.
    if (bytes.size() > kLongestText)
        return false;
    out << quint16(bytes.size());
    out.writeRawData(bytes.constData(), bytes.size());
    return true;
}

bool readRaw(QDataStream &in, int size, QByteArray *bytes)
{
    // Never trust a length further than the bytes that are there.
    if (size < 0 || in.device()->bytesAvailable() < size)
        return false;
    bytes->resize(size);
    return in.readRawData(bytes->data(), size) == size;
}

bool readText(QDataStream &in, QString *text)
{
    quint16 size = 0;
    in >> size;
    QByteArray bytes;
    // The status catches input that ends inside the length field itself.
    if (in.status() != QDataStream::Ok || !readRaw(in, size, &bytes))
        return false;
    *text = QString::fromUtf8(bytes);
    return true;
}

QDataStream &setUp(QDataStream &stream)
{
    // Writer and reader both go through here, so they always agree on version and byte order.
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setByteOrder(QDataStream::BigEndian);
    return stream;
}

void writeUser(QDataStream &out, const std::optional<StoredState::User> &user)
{
    // Presence byte 1 or 0; readUser refuses any other value.
    out << quint8(user ? 1 : 0);
    if (!user)
        return;
    // Every text of a user record is far below the 16-bit limit: the service
    // sets them, and a longer one is written empty rather than break the state.
    for (const QString *text : {&user->loginId, &user->accountId, &user->userName, &user->mobile, &user->email}) {
        if (!writeText(out, *text))
            writeText(out, QString());
    }
    out << quint8((user->emailVerified ? EmailVerified : 0) | (user->mobileVerified ? MobileVerified : 0))
        << user->serverTimeDifference;
}

// One client entry's bytes, or nothing when a text is too long to keep.
QByteArray clientBytes(const StoredState::Client &c, bool withUsage)
{
    // The proof and salt are written raw, with no length, so an entry whose sizes are off cannot
    // be written.
    if (c.proofSalt.size() != StoredState::ProofSaltSize || c.proof.size() != StoredState::ProofSize)
        return QByteArray();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setUp(out);
    // After the first failed text the short-circuit skips the later texts. The bytes still written
    // are thrown away because ok is false.
    bool ok = writeText(out, c.consumerKey);
    out.writeRawData(c.proofSalt.constData(), StoredState::ProofSaltSize);
    out.writeRawData(c.proof.constData(), StoredState::ProofSize);
    ok = ok && writeText(out, c.service);
    out << c.serverIndex;
    ok = ok && writeText(out, c.token) && writeText(out, c.tokenSecret);
    out << c.ttl << c.expiresMs << c.authenticationMs << c.validUntilMs
        << quint8((c.acceptedTos ? AcceptedTos : 0) | (c.acceptedPrivacyPolicy ? AcceptedPrivacyPolicy : 0)
                  | (c.acceptedServiceSpecificTos ? AcceptedServiceSpecificTos : 0));
    ok = ok && writeText(out, c.tosText) && writeText(out, c.privacyPolicyText)
        && writeText(out, c.serviceSpecificTosText) && writeText(out, c.proxyUrl);
    // content writes 0 here, so a change only in use order leaves its bytes the same.
    out << (withUsage ? c.lastUse : quint32(0));
    return ok ? bytes : QByteArray();
}

// Reads fields in exactly the order clientBytes writes them. Besides truncation, it refuses an
// empty consumer key, a negative ttl and unknown terms bits.
bool readClient(QDataStream &in, StoredState::Client *c)
{
    if (!readText(in, &c->consumerKey) || !readRaw(in, StoredState::ProofSaltSize, &c->proofSalt)
        || !readRaw(in, StoredState::ProofSize, &c->proof) || !readText(in, &c->service))
        return false;
    in >> c->serverIndex;
    if (!readText(in, &c->token) || !readText(in, &c->tokenSecret))
        return false;
    quint8 terms = 0;
    in >> c->ttl >> c->expiresMs >> c->authenticationMs >> c->validUntilMs >> terms;
    if (in.status() != QDataStream::Ok || (terms & ~TermsFlags) || c->consumerKey.isEmpty() || c->ttl < 0)
        return false;
    c->acceptedTos = terms & AcceptedTos;
    c->acceptedPrivacyPolicy = terms & AcceptedPrivacyPolicy;
    c->acceptedServiceSpecificTos = terms & AcceptedServiceSpecificTos;
    if (!readText(in, &c->tosText) || !readText(in, &c->privacyPolicyText)
        || !readText(in, &c->serviceSpecificTosText) || !readText(in, &c->proxyUrl))
        return false;
    in >> c->lastUse;
    return in.status() == QDataStream::Ok;
}

// Mirrors writeUser: the presence byte, five texts, the flags, then the clock correction.
bool readUser(QDataStream &in, std::optional<StoredState::User> *user)
{
    quint8 present = 0;
    in >> present;
    if (in.status() != QDataStream::Ok || present > 1)
        return false;
    if (!present)
        return true;
    StoredState::User u;
    if (!readText(in, &u.loginId) || !readText(in, &u.accountId) || !readText(in, &u.userName)
        || !readText(in, &u.mobile) || !readText(in, &u.email))
        return false;
    quint8 flags = 0;
    in >> flags >> u.serverTimeDifference;
    if (in.status() != QDataStream::Ok || (flags & ~UserFlags))
        return false;
    u.emailVerified = flags & EmailVerified;
    u.mobileVerified = flags & MobileVerified;
    *user = u;
    return true;
}

// Version byte, then the user record: the part shared by encode and content.
QByteArray header(const std::optional<StoredState::User> &user)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setUp(out);
    out << StoredState::FormatVersion;
    writeUser(out, user);
    return bytes;
}

QByteArray withCount(const QByteArray &head, quint16 count, const QByteArray &entries)
{
    QByteArray bytes = head;
    // Written by hand because the entries are built apart from the head stream. For example, a
    // count of 3 appends 0x00 0x03.
    bytes.append(char(count >> 8)).append(char(count & 0xff)); // big-endian, as the stream writes
    return bytes + entries;
}

} // namespace

bool StoredState::User::operator==(const User &o) const
{
    return loginId == o.loginId && accountId == o.accountId && userName == o.userName && mobile == o.mobile
        && email == o.email && emailVerified == o.emailVerified && mobileVerified == o.mobileVerified
        && serverTimeDifference == o.serverTimeDifference;
}

// A negative budget means no limit. leftOut receives how many entries were left out, whether for
// size, for the MaxClients cap or for being unwritable.
QByteArray StoredState::encode(int budgetBytes, int *leftOut) const
{
    QList<Client> byUse = clients;
    // Most recent use first. The sort is stable, so entries with equal use keep their list order.
    std::stable_sort(byUse.begin(), byUse.end(),
                     [](const Client &a, const Client &b) { return a.lastUse > b.lastUse; });
    const QByteArray head = header(user);
    QByteArray entries;
    int kept = 0;
    for (const Client &client : byUse) {
        const QByteArray bytes = clientBytes(client, true);
        // The 2 is the count field. For example, with a budget of 1000, a head of 100 and entries
        // of 600, 500 and 200 bytes: 702 fits, 1202 does not, and 902 fits, so one entry is left
        // out.
        if (bytes.isEmpty() || kept == MaxClients
            || (budgetBytes >= 0 && head.size() + 2 + entries.size() + bytes.size() > budgetBytes))
            continue; // a smaller, older entry may still fit
        entries += bytes;
        ++kept;
    }
    if (leftOut)
        *leftOut = clients.size() - kept;
    return withCount(head, quint16(kept), entries);
}

QByteArray StoredState::content() const
{
    // Sorted by key, so the same clients in any list order give the same bytes.
    QList<Client> byKey = clients;
    std::sort(byKey.begin(), byKey.end(),
              [](const Client &a, const Client &b) { return a.consumerKey < b.consumerKey; });
    QByteArray entries;
    for (const Client &client : byKey)
        entries += clientBytes(client, false);
    return withCount(header(user), quint16(byKey.size()), entries);
}

// Returns nothing on a wrong version, a malformed user, a count above MaxClients, a bad or
// repeated client entry, or bytes left after the last entry.
std::optional<StoredState> StoredState::decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    setUp(in);
    quint8 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok || version != FormatVersion)
        return std::nullopt;
    StoredState state;
    if (!readUser(in, &state.user))
        return std::nullopt;
    quint16 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > MaxClients)
        return std::nullopt;
    QSet<QString> keys;
    for (int i = 0; i < count; ++i) {
        Client client;
        if (!readClient(in, &client) || keys.contains(client.consumerKey))
            return std::nullopt;
        keys.insert(client.consumerKey);
        state.clients.append(client);
    }
    if (!in.atEnd())
        return std::nullopt;
    return state;
}

QByteArray StoredState::secretProof(const QString &consumerSecret, const QString &consumerKey,
                                    const QByteArray &salt)
{
    // Keyed by the secret's UTF-8 bytes. The fixed label ties the MAC to this purpose, and the
    // salt makes proofs for the same key and secret differ between entries.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, consumerSecret.toUtf8());
    mac.addData("kestauth stored client\n");
    mac.addData(salt);
    mac.addData(consumerKey.toUtf8());
    // Truncated to ProofSize bytes of the 32-byte SHA-256 result.
    return mac.result().left(ProofSize);
}

QByteArray StoredState::newProofSalt()
{
    QByteArray salt(ProofSaltSize, Qt::Uninitialized);
    // Filled in 32-bit words, so every byte is set only while ProofSaltSize is a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), ProofSaltSize / 4);
    return salt;
}

bool StoredState::proves(const Client &entry, const QString &consumerSecret)
{
    // An empty secret never proves an entry, and neither does a proof of the wrong size.
    if (consumerSecret.isEmpty() || entry.proof.size() != ProofSize)
        return false;
    const QByteArray expected = secretProof(consumerSecret, entry.consumerKey, entry.proofSalt);
    // Compared in full whatever differs first: no timing hint about the proof.
    quint8 difference = 0;
    for (int i = 0; i < ProofSize; ++i)
        difference |= quint8(expected.at(i)) ^ quint8(entry.proof.at(i));
    return difference == 0;
}

} // namespace KestZuASignOn
