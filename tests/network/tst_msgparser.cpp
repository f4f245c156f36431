/*
 * Drives the response parser with small XML documents, built in place or read from fixture files,
 * and checks that processXml picks the root and flags error documents and that each parse function
 * fills its output structures. Success-path tests first pass a document through successRoot, which
 * runs processXml and stops the run unless the document was taken as a success. Each parse
 * function therefore receives the same root node that the response processor would hand it. Error
 * tests run processXml, expect the error flag, then give the root to parseErrorxml. Each
 * data-driven test pairs a _data function that adds rows with a body that fetches the columns by
 * name.
 */
#include "model/profileinfodata.h"
#include "network/msgparser.h"
#include "scopedtimezone.h"

#include <QtTest>

using namespace ZuaRestHandler;

namespace {

// Built documents start with this declaration, so only the rows that leave it out or mangle it
// test parsing without one.
const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// QFINDTESTDATA looks the file up near the test's source or binary. qFatal ends the whole run, so
// a missing fixture is never parsed as an empty string and reported as a parser failure.
QString fixture(const char *name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    // Decoded as UTF-8, the encoding the fixtures' own declaration is expected to name.
    return QString::fromUtf8(file.readAll());
}

// The root name fills both %1 places, so the closing tag always matches: document("error", "<x/>")
// gives the declaration followed by "<error><x/></error>".
QString document(const QString &root, const QString &children)
{
    return Declaration + QStringLiteral("<%1>%2</%1>").arg(root, children);
}

// The root counts as one level, so depth - 1 elements named a are nested inside it. nested(64) is
// the root plus 63 a levels, 64 element levels in all. For depth 1 or less, repeated() yields
// empty text and only the bare root is left.
QString nested(int depth)
{
    return document(QStringLiteral("tokenCreationResponse"),
                    QStringLiteral("<a>").repeated(depth - 1) + QStringLiteral("</a>").repeated(depth - 1));
}

// The root as the response processor finds it, for a success document.
QDomNode successRoot(const QString &xml)
{
    // Seeded with 1005 so that any change shows that processXml took the document as an error one.
    RequestInfoData info;
    info.errorCode = 1005;
    const QDomNode root = MsgParser::processXml(info, xml);
    // Stops the run rather than failing one check, because every caller goes on to read a root it
    // assumes to be a success root.
    if (info.errorCode != 1005)
        qFatal("not a success document");
    return root;
}

} // namespace

// Each private slot is one test function; QtTest runs them in declaration order and fills a slot's
// rows from its _data function first.
class tst_MsgParser : public QObject
{
    Q_OBJECT

private slots:
    void findsRoot_data();
    void findsRoot();
    void readsErrorDocuments_data();
    void readsErrorDocuments();
    void readsTokenDocument();
    void readsConditions_data();
    void readsConditions();
    void readsAuthenticationTimeAsUtc_data();
    void readsAuthenticationTimeAsUtc();
    void readsProfileDocument();
    void profileUpdateClearsContactsFirst();
    void readsGender_data();
    void readsGender();
    void readsCountryCodes_data();
    void readsCountryCodes();
    void readsCaptchaDocument();
    void readsUserNameSuggestions();
    void readsSecurityQuestions();
    void readsConsentVariant_data();
    void readsConsentVariant();
    void readsServiceQuery();
    void readsRegistrationAndTerms();
};

// Error documents are told apart by element names only: the users' own texts
// (names, e-mail addresses) may contain "error".
void tst_MsgParser::findsRoot_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("rootTag"); // empty: null node
    // The errorCode after processXml: it stays at the seeded 1005 unless the document is taken as
    // an error one, which sets 1004.
    QTest::addColumn<int>("code");

    const QString token = QStringLiteral("tokenCreationResponse");
    // A root with no error element anywhere is returned as it stands, and the code is untouched.
    QTest::newRow("success") << document(token, QStringLiteral("<tokenInfo/>")) << token << 1005;
    QTest::newRow("user name with error") << fixture("tokenCreationResponse.xml") << token << 1005;
    QTest::newRow("text with Error")
        << document(QStringLiteral("profileQueryResponse"), QStringLiteral("<profile><lastName>Error</lastName></profile>"))
        << QStringLiteral("profileQueryResponse") << 1005;
    // Attribute values do not count toward the error check either, only element names.
    QTest::newRow("attribute with error")
        << document(QStringLiteral("termsQueryResponse"), QStringLiteral("<a kind=\"error\"/>"))
        << QStringLiteral("termsQueryResponse") << 1005;
    // An error root is still returned, not nulled, so parseErrorxml can read its children.
    QTest::newRow("error root") << document(QStringLiteral("error"), QStringLiteral("<errorCode>x</errorCode>"))
                                << QStringLiteral("error") << 1004;
    // A root the parser has no name for still comes back when its name contains "error", and it is
    // flagged.
    QTest::newRow("unknown root is error by name")
        << document(QStringLiteral("serviceError"), QString()) << QStringLiteral("serviceError") << 1004;
    // An error element below a success root flags the whole document, yet the success root is what
    // gets returned.
    QTest::newRow("nested registrationError") << fixture("registrationError.xml")
                                              << QStringLiteral("registrationResponse") << 1004;
    // An unknown root whose name holds no "error" yields a null node, but it is not flagged as an
    // error either.
    QTest::newRow("unknown root") << document(QStringLiteral("somethingElse"), QString()) << QString() << 1005;
    // A namespace prefix changes the node name, so the root no longer matches and a null node
    // comes back.
    QTest::newRow("prefixed root") << Declaration + QStringLiteral("<ns:tokenCreationResponse xmlns:ns=\"u\"/>")
                                   << QString() << 1005;
    // A document that fails to parse yields a null node and never sets the error code, even when
    // its root would have been an error root (next row).
    QTest::newRow("malformed") << Declaration + QStringLiteral("<tokenCreationResponse><token>") << QString() << 1005;
    QTest::newRow("malformed error") << Declaration + QStringLiteral("<error><errorCode>") << QString() << 1005;
    QTest::newRow("not xml") << QStringLiteral("<?xml garbage") << QString() << 1005;
    // 64 element levels are accepted and one more is refused, which pins the depth limit exactly.
    QTest::newRow("deep but plausible") << nested(64) << token << 1005;
    QTest::newRow("hostile nesting") << nested(65) << QString() << 1005;
    // Builds a self-closing root carrying count attributes named a0 to a(count - 1).
    const auto attributes = [](int count) {
        QString tag = QStringLiteral("<tokenCreationResponse");
        for (int i = 0; i < count; ++i)
            tag += QStringLiteral(" a%1=\"x\"").arg(i);
        return Declaration + tag + QStringLiteral("/>");
    };
    // A document type declaration with an internal entity is refused outright, so the entity is
    // never expanded into the tree.
    QTest::newRow("document type")
        << Declaration + QStringLiteral("<!DOCTYPE t [<!ENTITY e \"x\">]><tokenCreationResponse>&e;</tokenCreationResponse>")
        << QString() << 1005;
    // 1000 attributes pass and 1025 are refused; only these two counts are pinned.
    QTest::newRow("many attributes") << attributes(1000) << token << 1005;
    QTest::newRow("hostile attribute count") << attributes(1025) << QString() << 1005;
}

void tst_MsgParser::findsRoot()
{
    QFETCH(QString, xml);
    QFETCH(QString, rootTag);
    QFETCH(int, code);

    RequestInfoData info;
    info.errorCode = 1005;
    const QDomNode root = MsgParser::processXml(info, xml);
    // A null node's nodeName() is an empty QString, so the next check also holds for the rows that
    // expect no root.
    QCOMPARE(root.isNull(), rootTag.isEmpty());
    QCOMPARE(root.nodeName(), rootTag.isEmpty() ? QString() : rootTag);
    QCOMPARE(info.errorCode, code);
}

// Each row is an error document; the columns hold the code and text that parseErrorxml is expected
// to leave in the record.
void tst_MsgParser::readsErrorDocuments_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    const auto error = [](const char *children) {
        return document(QStringLiteral("error"), QString::fromLatin1(children));
    };
    QTest::newRow("code and text") << error("<errorCode>notAuthorized</errorCode><errorText>skew</errorText>")
                                   << 504 << QStringLiteral("skew");
    QTest::newRow("invalidAccessToken") << error("<errorCode>invalidAccessToken</errorCode>") << 500 << QString();
    // errorCode values are matched case-sensitively. A value in another case gives the same 505 as
    // an empty code.
    QTest::newRow("code in other case") << error("<errorCode>NotAuthorized</errorCode>") << 505 << QString();
    QTest::newRow("empty code") << error("<errorCode/>") << 505 << QString();
    // With no errorCode element the 1004 from processXml stays, while errorText is still copied.
    QTest::newRow("no code") << error("<errorText>something</errorText>") << 1004 << QStringLiteral("something");
    QTest::newRow("contactUpdateError") << error("<contactUpdateError/>") << 511 << QString();
    // A captchaError nested in contactUpdateError takes precedence over the outer element's own
    // code and supplies the text.
    QTest::newRow("contactUpdateError with captcha")
        << error("<contactUpdateError><captchaError>bad</captchaError></contactUpdateError>") << 513
        << QStringLiteral("bad");
    QTest::newRow("illegalUpdate") << error("<profileUpdateError><illegalUpdate>no</illegalUpdate></profileUpdateError>")
                                   << 526 << QStringLiteral("no");
    QTest::newRow("serviceTagError")
        << error("<registrationError><serviceTagError>tag</serviceTagError></registrationError>") << 514
        << QStringLiteral("tag");
    QTest::newRow("attributeSyntaxError")
        << error("<registrationError><attributeSyntaxError>email</attributeSyntaxError></registrationError>") << 522
        << QStringLiteral("email");
    // An errorCode inside a sub-error sets the code but leaves the top-level errorText in place.
    QTest::newRow("sub-error errorCode keeps text")
        << error("<errorText>kept</errorText><registrationError><errorCode>x</errorCode></registrationError>") << 525
        << QStringLiteral("kept");
    // The reverse case: a sub-error with only errorText replaces the text, while the code read
    // from the top-level errorCode stays.
    QTest::newRow("sub-error errorText keeps code")
        << error("<errorCode>operationFailed</errorCode><guardianValidationError><errorText>why</errorText>"
                 "</guardianValidationError>")
        << 508 << QStringLiteral("why");
    // An age-verification method inside a registration error's extensions decides the code, both
    // for SIMPLECONSENT here and for DISALLOWED under the phone-activation error below.
    QTest::newRow("age simple consent")
        << error("<registrationError><extensions><ageVerificationNeeded><ageVerificationMethod>SIMPLECONSENT"
                 "</ageVerificationMethod></ageVerificationNeeded></extensions></registrationError>")
        << 523 << QString();
    QTest::newRow("age disallowed")
        << error("<phoneActivationRegistrationError><extensions><ageVerificationNeeded><ageVerificationMethod>"
                 "DISALLOWED</ageVerificationMethod></ageVerificationNeeded></extensions>"
                 "</phoneActivationRegistrationError>")
        << 524 << QString();
    // An age-verification method with no code of its own leaves the code that the top-level
    // errorCode produced.
    QTest::newRow("age other method")
        << error("<errorCode>generalError</errorCode><registrationError><extensions><ageVerificationNeeded>"
                 "<ageVerificationMethod>PARENTAL</ageVerificationMethod></ageVerificationNeeded></extensions>"
                 "</registrationError>")
        << 505 << QString();
    // This row and the next put detailedErrorCode and errorCode in both orders and pin the code
    // for each.
    QTest::newRow("detailed after errorCode")
        << error("<errorCode>captchaError</errorCode><extensions><detailedErrorCode>invalidCaptcha"
                 "</detailedErrorCode></extensions>")
        << 517 << QString();
    QTest::newRow("errorCode after detailed")
        << error("<extensions><detailedErrorCode>userNotFound</detailedErrorCode></extensions>"
                 "<errorCode>accountLocked</errorCode>")
        << 510 << QString();
    // An unrecognised detailedErrorCode leaves the code that errorCode gave.
    QTest::newRow("unknown detailed") << error("<errorCode>resourceNotFound</errorCode><extensions>"
                                               "<detailedErrorCode>somethingNew</detailedErrorCode></extensions>")
                                      << 507 << QString();
    // The fixture holds more than one sub-error, and the expected code and text are those of the
    // last one.
    QTest::newRow("sub-error, last wins") << fixture("registrationError.xml") << 525 << QStringLiteral("name is taken");
}

void tst_MsgParser::readsErrorDocuments()
{
    QFETCH(QString, xml);
    QFETCH(int, code);
    QFETCH(QString, text);

    RequestInfoData info;
    info.errorCode = 1005;
    const QDomNode root = MsgParser::processXml(info, xml);
    // Checked first, so a row whose document processXml does not flag fails here and not with a
    // confusing code later.
    QCOMPARE(info.errorCode, 1004);
    MsgParser::parseErrorxml(info, root);
    QCOMPARE(info.errorCode, code);
    // errorText starts empty, so rows that expect an empty text also prove that nothing was
    // written to it.
    QCOMPARE(info.errorText, text);
}

void tst_MsgParser::readsTokenDocument()
{
    QString accountId;
    TokenInfoData token;
    AccountInfoData account;
    TermsInfoData terms;
    // One success root fills four outputs in a single call: the account id, token, account and
    // terms.
    MsgParser::parseTokenResponseInfoNode(accountId, token, account, terms,
                                          successRoot(fixture("tokenCreationResponse.xml")));

    QCOMPARE(accountId, QStringLiteral("acc-42"));
    QCOMPARE(token.token, QStringLiteral("tok-1"));
    QCOMPARE(token.tokenSecret, QStringLiteral("sec-1"));
    // ttl is read as a whole number of seconds from its element.
    QCOMPARE(token.ttl, 3600);
    // "expires" stays the local wall-clock reading; the authentication time
    // is the service's UTC clock.
    QCOMPARE(token.expires, QDateTime(QDate(2011, 3, 1), QTime(10, 20, 30), Qt::LocalTime));
    QCOMPARE(token.expires.timeSpec(), Qt::LocalTime);
    QCOMPARE(token.authenticationTime, QDateTime(QDate(2011, 3, 1), QTime(9, 20, 30, 250), Qt::UTC));
    QCOMPARE(token.authenticationTime.timeSpec(), Qt::UTC);
    // A user name containing "error" is read as plain data; the same fixture serves the findsRoot
    // row that checks it does not flag the document.
    QCOMPARE(account.username, QStringLiteral("terror"));
    QCOMPARE(account.email, QStringLiteral("terror@example.com"));
    QCOMPARE(account.mobile, QStringLiteral("+358401234567"));
    QVERIFY(account.emailVerified);
    QVERIFY(!account.mobileVerified); // "FALSE"
    // Read under its lower-case spelling; "0" is false, "yes" is true.
    QVERIFY(terms.hasAcceptedTos);
    QVERIFY(!terms.hasAcceptedServiceSpecificTos);
    QVERIFY(terms.hasAcceptedPrivacyPolicy);
}

void tst_MsgParser::readsConditions_data()
{
    QTest::addColumn<QString>("ttl");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expires");
    QTest::addColumn<bool>("expiresValid");

    // expires needs an ISO date with 'T', milliseconds and a trailing Z. The next two rows lack
    // the milliseconds or use a blank for 'T', and both are invalid.
    QTest::newRow("plain") << QStringLiteral("60") << qint64(60) << QStringLiteral("2011-03-01T10:20:30.000Z") << true;
    // A ttl that is not a number reads as 0 instead of failing the parse.
    QTest::newRow("not a number") << QStringLiteral("abc") << qint64(0) << QStringLiteral("2011-03-01T10:20:30Z")
                                  << false;
    // A leading blank before the number is accepted: " 12" reads as 12.
    QTest::newRow("blank before") << QStringLiteral(" 12") << qint64(12) << QStringLiteral("2011-03-01 10:20:30.000")
                                  << false;
    // A null QString fills both elements with empty text: ttl becomes 0 and expires becomes
    // invalid.
    QTest::newRow("empty") << QString() << qint64(0) << QString() << false;
}

void tst_MsgParser::readsConditions()
{
    QFETCH(QString, ttl);
    QFETCH(qint64, seconds);
    QFETCH(QString, expires);
    QFETCH(bool, expiresValid);

    QDomDocument doc;
    // Built without a declaration; QVERIFY catches a row whose text does not form a well-formed
    // document before the parser is blamed.
    QVERIFY(doc.setContent(QStringLiteral("<conditions><ttl>%1</ttl><expires>%2</expires></conditions>")
                               .arg(ttl, expires)));
    TokenInfoData token;
    // parseConditionsNode takes the conditions element itself, not a document root above it.
    MsgParser::parseConditionsNode(token, doc.documentElement());
    QCOMPARE(token.ttl, seconds);
    QCOMPARE(token.expires.isValid(), expiresValid);
}

void tst_MsgParser::readsAuthenticationTimeAsUtc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: the text is refused

    QTest::newRow("plain") << QStringLiteral("2011-03-01T10:20:30.250Z")
                           << QDateTime(QDate(2011, 3, 1), QTime(10, 20, 30, 250), Qt::UTC);
    // 02:30 does not exist on Berlin's clocks that night; in UTC it does.
    QTest::newRow("in a daylight-saving gap of local time")
        << QStringLiteral("2026-03-29T02:30:00.000Z") << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    // Only the full form with milliseconds and Z is accepted; each of the following rows is one
    // way to miss it.
    QTest::newRow("without milliseconds") << QStringLiteral("2011-03-01T10:20:30Z") << QDateTime();
    QTest::newRow("blank for T") << QStringLiteral("2011-03-01 10:20:30.000Z") << QDateTime();
    QTest::newRow("no such day") << QStringLiteral("2011-02-30T10:20:30.000Z") << QDateTime();
    QTest::newRow("empty") << QString() << QDateTime();
}

void tst_MsgParser::readsAuthenticationTimeAsUtc()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    // Holds local time at Europe/Berlin for this test, so a parse that went through local time
    // would fail the daylight-saving gap row.
    const ScopedTimeZone berlin("Europe/Berlin");
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<authenticationInfo><time>%1</time><level>1</level></authenticationInfo>")
                               .arg(text)));
    TokenInfoData token;
    MsgParser::parseAuthNode(token, doc.documentElement());
    // Validity is compared first; the value and time spec are compared only for rows that expect a
    // valid time.
    QCOMPARE(token.authenticationTime.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(token.authenticationTime, expected);
        QCOMPARE(token.authenticationTime.timeSpec(), Qt::UTC);
    }
}

void tst_MsgParser::readsProfileDocument()
{
    QString accountId;
    ProfileInfoData profile;
    MsgParser::parseProfileQueryResponseNode(accountId, profile, successRoot(fixture("profileQueryResponse.xml")));

    QCOMPARE(accountId, QStringLiteral("acc-42"));
    QCOMPARE(profile.userName(), QStringLiteral("mirror.user"));
    QCOMPARE(profile.mobilePhoneNumber(), QStringLiteral("+358401234567"));
    QCOMPARE(profile.emailAddress(), QStringLiteral("mirror@example.com"));
    QVERIFY(profile.emailVerified());
    QVERIFY(!profile.mobilePhoneVerified());
    QCOMPARE(profile.securityQuestionId(), QStringLiteral("q3"));
    // The language and country are kept both as raw text and as QLocale enums; the three-letter
    // country text still maps to an enum.
    QCOMPARE(profile.languageAsString(), QStringLiteral("fi"));
    QCOMPARE(profile.language(), QLocale::Finnish);
    QCOMPARE(profile.countryAsString(), QStringLiteral("FIN"));
    QCOMPARE(profile.country(), QLocale::Finland);
    QCOMPARE(profile.dateOfBirth(), QDate(1980, 2, 29));
    QCOMPARE(profile.firstName(), QStringLiteral("Terry"));
    QCOMPARE(profile.lastName(), QStringLiteral("Errorson"));
    QCOMPARE(profile.gender(), GenderFemale);
    QCOMPARE(profile.serviceInfo(), (QStringList{QStringLiteral("music"), QStringLiteral("maps")}));
    // The profile supplies only the question id; the question text stays empty.
    QVERIFY(profile.securityQuestion().isEmpty());
}

void tst_MsgParser::profileUpdateClearsContactsFirst()
{
    ProfileInfoData profile;
    profile.setMobilePhoneNumber(QStringLiteral("old mobile"));
    profile.setEmailAddress(QStringLiteral("old@example.com"));
    profile.setFirstName(QStringLiteral("Kept"));
    QString accountId;
    // The update document carries a username in both userProfile and profile. Only the userProfile
    // one must be taken.
    MsgParser::parseProfileUpdateResponseNode(
        accountId, profile,
        successRoot(document(QStringLiteral("profileUpdateResponse"),
                             QStringLiteral("<userProfile><username>new</username></userProfile>"
                                            "<profile><username>not this one</username></profile>"))));
    QCOMPARE(profile.userName(), QStringLiteral("new"));
    // The mobile and e-mail set beforehand are emptied although the update names neither, while
    // the first name survives, so only the contact fields are cleared before reading.
    QVERIFY(profile.mobilePhoneNumber().isEmpty());
    QVERIFY(profile.emailAddress().isEmpty());
    QCOMPARE(profile.firstName(), QStringLiteral("Kept"));
}

void tst_MsgParser::readsGender_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("gender");
    // Gender names match in any letter case. Any other text, including one with a leading blank,
    // gives 0; the values are compared as ints.
    QTest::newRow("female") << QStringLiteral("female") << 2;
    QTest::newRow("MALE") << QStringLiteral("MALE") << 1;
    QTest::newRow("Male") << QStringLiteral("Male") << 1;
    QTest::newRow("other") << QStringLiteral("unknown") << 0;
    QTest::newRow("blank") << QStringLiteral(" male") << 0;
}

void tst_MsgParser::readsGender()
{
    QFETCH(QString, text);
    QFETCH(int, gender);
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<profile><gender>%1</gender></profile>").arg(text)));
    QString accountId;
    ProfileInfoData profile;
    MsgParser::parseProfileNode(accountId, profile, doc.documentElement());
    QCOMPARE(int(profile.gender()), gender);
}

// Country codes are the first two characters; shorter texts must not be read
// past their end (the sanitizer build catches that).
void tst_MsgParser::readsCountryCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("country");
    // The enum comes from the first two characters, case-insensitively. A shorter text or an
    // unknown pair gives AnyCountry.
    QTest::newRow("GB") << QStringLiteral("GB") << int(QLocale::UnitedKingdom);
    QTest::newRow("lower case") << QStringLiteral("de") << int(QLocale::Germany);
    QTest::newRow("three letters") << QStringLiteral("FIN") << int(QLocale::Finland);
    QTest::newRow("one letter") << QStringLiteral("F") << int(QLocale::AnyCountry);
    QTest::newRow("empty") << QString() << int(QLocale::AnyCountry);
    QTest::newRow("unknown") << QStringLiteral("QQ") << int(QLocale::AnyCountry);
}

void tst_MsgParser::readsCountryCodes()
{
    QFETCH(QString, text);
    QFETCH(int, country);
    // The same country text goes through two parsers, the pre-account detection here and
    // parseProfileNode below, which must agree on the enum.
    const QDomNode root = successRoot(document(
        QStringLiteral("autoDetectionResponse"),
        QStringLiteral("<username>u</username><preAccountId>p</preAccountId><mobile>m</mobile><country>%1</country>")
            .arg(text)));
    PreAccountInfo info;
    MsgParser::parseDetectPreAccount(info, root);
    QCOMPARE(int(info.country), country);
    // Joining the three other fields checks all of them in one compare: "u" + "p" + "m".
    QCOMPARE(info.username + info.preAccountId + info.mobile, QStringLiteral("upm"));

    QString accountId;
    ProfileInfoData profile;
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<profile><country>%1</country></profile>").arg(text)));
    MsgParser::parseProfileNode(accountId, profile, doc.documentElement());
    QCOMPARE(int(profile.country()), country);
    // The raw text is kept as given, so "FIN" stays three letters and "de" stays lower case.
    QCOMPARE(profile.countryAsString(), text);
}

void tst_MsgParser::readsCaptchaDocument()
{
    QString captchaId;
    QString imageType;
    QByteArray imageData;
    MsgParser::parseCaptchaCreationResponse(captchaId, imageType, imageData,
                                            successRoot(fixture("captchaCreationResponse.xml")));
    QCOMPARE(captchaId, QStringLiteral("cap-17"));
    QCOMPARE(imageType, QStringLiteral("png"));
    // The image is decoded into bytes that begin with the PNG file signature, not kept as the
    // element's text.
    QVERIFY(imageData.startsWith("\x89PNG\r\n\x1a\n"));
}

void tst_MsgParser::readsUserNameSuggestions()
{
    // Seeded with a stale entry, which must vanish, so the list is cleared before it is filled.
    QStringList suggestions{QStringLiteral("stale")};
    // Suggestions are collected in document order from every userNameSuggestions element, and
    // sibling elements with other names are skipped.
    MsgParser::parseUserNameSuggestionsResponseNode(
        suggestions,
        successRoot(document(QStringLiteral("userNameAvailabilityResponse"),
                             QStringLiteral("<userNameSuggestions><userNameSuggestion>anna1</userNameSuggestion>"
                                            "<other>x</other><userNameSuggestion>anna2</userNameSuggestion>"
                                            "</userNameSuggestions><userNameSuggestions>"
                                            "<userNameSuggestion>anna3</userNameSuggestion></userNameSuggestions>"))));
    QCOMPARE(suggestions, (QStringList{QStringLiteral("anna1"), QStringLiteral("anna2"), QStringLiteral("anna3")}));
}

void tst_MsgParser::readsSecurityQuestions()
{
    QMap<QString, QVariant> list;
    MsgParser::parseSecurityQuestionsResponse(
        list, successRoot(document(
                  QStringLiteral("securityQuestionsResponse"),
                  QStringLiteral("<securityQuestion><securityQuestionId>2</securityQuestionId>"
                                 "<securityQuestionText>Pet?</securityQuestionText></securityQuestion>"
                                 "<securityQuestion><securityQuestionId>1</securityQuestionId>"
                                 "<securityQuestionText>Town?</securityQuestionText></securityQuestion>"
                                 "<securityQuestion><securityQuestionId>2</securityQuestionId>"
                                 "<securityQuestionText>Car?</securityQuestionText></securityQuestion>"))));
    // The map is keyed by question id, so keys come back sorted, and the duplicate id 2 keeps the
    // last text read.
    QCOMPARE(list.keys(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(list.value(QStringLiteral("2")).toString(), QStringLiteral("Car?"));

    SecurityQuestionData question;
    // A single question is read from the simplified response into its own structure, together with
    // the user name.
    MsgParser::parseSecurityQuestionResponse(
        question, successRoot(document(QStringLiteral("simplifiedPasswordQuestionResponse"),
                                       QStringLiteral("<passwordQuestionId>7</passwordQuestionId>"
                                                      "<passwordQuestionText>Pet?</passwordQuestionText>"
                                                      "<username>anna</username>"))));
    QCOMPARE(question.passwordQuestionId, QStringLiteral("7"));
    QCOMPARE(question.passwordQuestionText, QStringLiteral("Pet?"));
    QCOMPARE(question.username, QStringLiteral("anna"));
}

void tst_MsgParser::readsConsentVariant_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<int>("variant");
    QTest::newRow("none") << QString() << 1;
    QTest::newRow("pre-ticked") << QStringLiteral("<consentQueryVariant>pre-ticked</consentQueryVariant>") << 2;
    QTest::newRow("with copy text") << QStringLiteral("<consentQueryVariant>un-tickedWithCopyText</consentQueryVariant>")
                                    << 4;
    QTest::newRow("unknown") << QStringLiteral("<consentQueryVariant>IMPLICIT</consentQueryVariant>") << 3;
}

void tst_MsgParser::readsConsentVariant()
{
    QFETCH(QString, children);
    QFETCH(int, variant);
    // Starts at ConsentImplicit; the "none" row then shows what the parser writes when the element
    // is absent.
    ConsentQueryVariant read = ConsentImplicit;
    MsgParser::parseConsentQueryVariantResponseNode(
        read, successRoot(document(QStringLiteral("consentQueryVariantResponse"), children)));
    QCOMPARE(int(read), variant);
}

void tst_MsgParser::readsServiceQuery()
{
    QMap<QString, QVariant> services;
    // Only known URL names are kept. privacyPolicyUrl is taken from extensions, the top-level one
    // is ignored, and the unknown element is dropped.
    MsgParser::parseServiceQueryResponse(
        services, successRoot(document(QStringLiteral("serviceQueryResponse"),
                                       QStringLiteral("<tosUrl>https://t</tosUrl><serviceUrl>https://s</serviceUrl>"
                                                      "<privacyPolicyUrl>top level, ignored</privacyPolicyUrl>"
                                                      "<extensions><serviceSpecificTosUrl>https://ss"
                                                      "</serviceSpecificTosUrl><privacyPolicyUrl>https://p"
                                                      "</privacyPolicyUrl><other>x</other></extensions>"))));
    const QMap<QString, QVariant> expected{
        {QStringLiteral("tosUrl"), QStringLiteral("https://t")},
        {QStringLiteral("serviceUrl"), QStringLiteral("https://s")},
        {QStringLiteral("serviceSpecificTosUrl"), QStringLiteral("https://ss")},
        {QStringLiteral("privacyPolicyUrl"), QStringLiteral("https://p")},
    };
    QCOMPARE(services, expected);
}

void tst_MsgParser::readsRegistrationAndTerms()
{
    QString accountId;
    AccountInfoData account;
    TokenInfoData token;
    MsgParser::parseRegistrationResponseInfoNode(
        accountId, account, token,
        successRoot(document(QStringLiteral("registrationResponse"),
                             QStringLiteral("<tokenInfo><token>t</token><tokenSecret>s</tokenSecret></tokenInfo>"
                                            "<userInfo><accountId>a</accountId><username>u</username></userInfo>"
                                            "<termsInfo><hasAcceptedTos>true</hasAcceptedTos></termsInfo>"))));
    // The four fields are joined so one compare checks them all: "a" + "t" + "s" + "u".
    QCOMPARE(accountId + token.token + token.tokenSecret + account.username, QStringLiteral("atsu"));

    TermsInfoData terms;
    MsgParser::parseTermsInfoNode(
        terms, successRoot(document(QStringLiteral("termsQueryResponse"),
                                    QStringLiteral("<hasAcceptedTos>true</hasAcceptedTos>"
                                                   "<hasAcceptedServiceSpecificTos>1</hasAcceptedServiceSpecificTos>"
                                                   "<hasAcceptedPrivacyPolicy>false</hasAcceptedPrivacyPolicy>"))));
    QVERIFY(terms.hasAcceptedTos);
    QVERIFY(terms.hasAcceptedServiceSpecificTos);
    QVERIFY(!terms.hasAcceptedPrivacyPolicy);
}

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(tst_MsgParser)
#include "tst_msgparser.moc"
