/*
 * Checks the HTML text the dialogs show: the terms-update message built from a termsAcceptanceUrls
 * value, and the escaping of every link target that goes into an href. initTestCase installs the
 * "kest" translations before any data function runs. The expected strings in the rows are the
 * English texts those translations give. One test compares whole messages for each mix of
 * documents. The other feeds targets that contain markup through link, termsUpdateMessage and
 * forgotPasswordLink.
 */
#include "plugin/dialogtext.h"
#include "plugin/translationloader.h"

#include <QtTest>

using namespace KestZuASignOn;

class tst_DialogText : public QObject
{
    Q_OBJECT

private slots:
    // The whole test case fails if "kest" is not among the translations installed.
    void initTestCase() { QVERIFY(installTranslations(this, {QStringLiteral("kest")}).contains(QStringLiteral("kest"))); }
    void termsUpdateMessage_data();
    void termsUpdateMessage();
    void linkTargetsCannotAddMarkup_data();
    void linkTargetsCannotAddMarkup();
};

// The message's fixed first sentence, which comes before any link.
static const QString kBody = QStringLiteral("The terms of service have changed. Please read and accept them to continue.");

void tst_DialogText::termsUpdateMessage_data()
{
    QTest::addColumn<QString>("tos");
    QTest::addColumn<QString>("privacy");
    QTest::addColumn<QString>("serviceSpecific");
    QTest::addColumn<QString>("expected");

    const QString tos = QStringLiteral("https://t.example/tos");
    const QString pp = QStringLiteral("https://t.example/pp");
    const QString ss = QStringLiteral("https://t.example/ss");
    const QString tosLink = QStringLiteral("<a href=\"https://t.example/tos\">Terms of service </a> ");
    const QString ppLink = QStringLiteral("<a href=\"https://t.example/pp\">Privacy policy </a> ");
    const QString ssLink = QStringLiteral("<a href=\"https://t.example/ss\">Partner service terms </a> ");
    const QString head = kBody + QStringLiteral("<br /><br />");

    // A break follows the terms and privacy links even when nothing comes after them, while the
    // service-specific link never gets one; with no documents the message is the body and two
    // breaks.
    QTest::newRow("no documents") << QString() << QString() << QString() << head;
    QTest::newRow("terms of service only") << tos << QString() << QString() << head + tosLink + QStringLiteral("<br />");
    QTest::newRow("all three; no break after the last")
        << tos << pp << ss << head + tosLink + QStringLiteral("<br />") + ppLink + QStringLiteral("<br />") + ssLink;
    QTest::newRow("service terms only") << QString() << QString() << ss << head + ssLink;
}

void tst_DialogText::termsUpdateMessage()
{
    QFETCH(QString, tos);
    QFETCH(QString, privacy);
    QFETCH(QString, serviceSpecific);
    QFETCH(QString, expected);
    termsAcceptanceUrls urls;
    urls.tosUrl = tos;
    // serviceUrl is set in every row but never appears in any expected message.
    urls.serviceUrl = QStringLiteral("https://t.example/never-shown");
    urls.privacyPolicyUrl = privacy;
    urls.serviceSpecificTosUrl = serviceSpecific;
    QCOMPARE(DialogText::termsUpdateMessage(urls), expected);
}

// A URL from the service or a key from a client ends up inside an href:
// whatever it holds, the dialog shows exactly one link, to exactly that text.
void tst_DialogText::linkTargetsCannotAddMarkup_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("escaped");
    // Double quotes, angle brackets and ampersands become entities, so the target cannot close the
    // attribute; percent signs pass through unchanged.
    QTest::newRow("closes the attribute and adds a link")
        << QStringLiteral("https://x.example/\"><a href=\"https://evil.example/\">")
        << QStringLiteral("https://x.example/&quot;&gt;&lt;a href=&quot;https://evil.example/&quot;&gt;");
    QTest::newRow("ampersands and angle brackets")
        << QStringLiteral("https://x.example/?a=1&b=<2>") << QStringLiteral("https://x.example/?a=1&amp;b=&lt;2&gt;");
    QTest::newRow("percent signs stay") << QStringLiteral("https://x.example/a%20b%2") << QStringLiteral("https://x.example/a%20b%2");
}

void tst_DialogText::linkTargetsCannotAddMarkup()
{
    QFETCH(QString, target);
    QFETCH(QString, escaped);
    const QString html = DialogText::link(target, QStringLiteral("Text"));
    // link() gives the text a trailing space inside the anchor.
    QCOMPARE(html, QStringLiteral("<a href=\"%1\">Text </a>").arg(escaped));

    termsAcceptanceUrls urls;
    urls.privacyPolicyUrl = target;
    const QString message = DialogText::termsUpdateMessage(urls);
    // Exactly one anchor means the injected one stayed text, and forgotPasswordLink has only the
    // two quotes of its own href.
    QCOMPARE(message.count(QStringLiteral("<a ")), 1);
    QVERIFY(message.contains(escaped));
    QCOMPARE(DialogText::forgotPasswordLink(target).count(QLatin1Char('"')), 2);
}

QTEST_GUILESS_MAIN(tst_DialogText)
#include "tst_dialogtext.moc"
