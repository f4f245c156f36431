/*
 * Table-driven checks of LocaleUtils' conversions between QLocale language and country enums and
 * their two-letter codes, in both directions. Each *_data slot fills rows that its partner slot
 * fetches and compares. languageToCode falls back to "C" and countryToCode to a null string, while
 * the reverse calls fall back to QLocale::C and QLocale::AnyCountry. The pointer overloads are
 * checked to read only two characters and to take nullptr. The round-trip slots walk a span of
 * enum values to show that each code handed out names its own enum again.
 */
#include "platform/localeutils.h"

#include <QtTest>

class tst_LocaleUtils : public QObject
{
    Q_OBJECT

private slots:
    void languageToCode_data();
    void languageToCode();
    void countryToCode_data();
    void countryToCode();
    void codeToLanguage_data();
    void codeToLanguage();
    void codeToCountry_data();
    void codeToCountry();
    void pointerFormsReadTwoCharacters();
    void languageCodesRoundTrip();
    void countryCodesRoundTrip();
};

void tst_LocaleUtils::languageToCode_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");

    // AnyLanguage gets the same fallback as C itself, so "C" from languageToCode never tells those
    // two apart.
    QTest::newRow("any language") << int(QLocale::AnyLanguage) << "C";
    QTest::newRow("C") << int(QLocale::C) << "C";
    QTest::newRow("English") << int(QLocale::English) << "en";
    QTest::newRow("Finnish") << int(QLocale::Finnish) << "fi";
    QTest::newRow("Chinese") << int(QLocale::Chinese) << "zh";
    QTest::newRow("Norwegian Bokmal") << int(QLocale::NorwegianBokmal) << "nb";
    QTest::newRow("Northern Sami") << int(QLocale::NorthernSami) << "se";
    // Qt has no locale data for Abkhazian: not the default locale's code.
    QTest::newRow("Abkhazian, no locale data") << int(QLocale::Abkhazian) << "C";
    // Three-letter codes only: "fil" must not become Finnish's "fi".
    QTest::newRow("Filipino, three-letter code") << int(QLocale::Filipino) << "C";
    // KoyraboroSenni is also the upper bound of the loop in languageCodesRoundTrip, so rows past
    // it check values that loop never visits.
    QTest::newRow("Koyraboro Senni, last known, three-letter code") << int(QLocale::KoyraboroSenni) << "C";
    QTest::newRow("Shambala, beyond the last known") << int(QLocale::Shambala) << "C";
    QTest::newRow("Welsh") << int(QLocale::Welsh) << "cy";
    // Both 300 and -1 are cast into QLocale::Language at the compare, making out-of-range enum
    // values that must still come back as the "C" fallback.
    QTest::newRow("far beyond") << 300 << "C";
    QTest::newRow("negative") << -1 << "C";
}

void tst_LocaleUtils::languageToCode()
{
    QFETCH(int, language);
    QFETCH(QString, code);
    QCOMPARE(LocaleUtils::languageToCode(QLocale::Language(language)), code);
}

void tst_LocaleUtils::countryToCode_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<QString>("code"); // null where no code

    // AnyCountry has no code: the expected value is a null QString, not an empty one.
    QTest::newRow("any country") << int(QLocale::AnyCountry) << QString();
    QTest::newRow("Afghanistan, first") << int(QLocale::Afghanistan) << "AF";
    QTest::newRow("Germany") << int(QLocale::Germany) << "DE";
    QTest::newRow("Finland") << int(QLocale::Finland) << "FI";
    QTest::newRow("United States") << int(QLocale::UnitedStates) << "US";
    QTest::newRow("United Kingdom") << int(QLocale::UnitedKingdom) << "GB";
    // No English locale in Qt for these; they must not come out as "US".
    QTest::newRow("France") << int(QLocale::France) << "FR";
    QTest::newRow("Japan") << int(QLocale::Japan) << "JP";
    // SaintMartin bounds the loop in countryCodesRoundTrip the same way KoyraboroSenni bounds the
    // language loop.
    QTest::newRow("Saint Martin, last known") << int(QLocale::SaintMartin) << "MF";
    QTest::newRow("Antarctica, no locale at all") << int(QLocale::Antarctica) << QString();
    QTest::newRow("Latin America, beyond the last known") << int(QLocale::LatinAmerica) << QString();
    QTest::newRow("Aland Islands, beyond the last known") << int(QLocale::AlandIslands) << QString();
    QTest::newRow("negative") << -1 << QString();
}

void tst_LocaleUtils::countryToCode()
{
    QFETCH(int, country);
    QFETCH(QString, code);
    const QString result = LocaleUtils::countryToCode(QLocale::Country(country));
    QCOMPARE(result, code);
    // QString's == treats a null and an empty string as equal, so this second compare is what
    // catches an empty result where a null one is expected.
    QCOMPARE(result.isNull(), code.isNull());
}

void tst_LocaleUtils::codeToLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("language");

    QTest::newRow("en") << "en" << int(QLocale::English);
    QTest::newRow("fi") << "fi" << int(QLocale::Finnish);
    QTest::newRow("upper case") << "DE" << int(QLocale::German);
    QTest::newRow("locale name en_GB") << "en_GB" << int(QLocale::English);
    QTest::newRow("locale name sv_FI") << "sv_FI" << int(QLocale::Swedish);
    // codeToLanguage reads only the first two characters, so "fil" becomes "fi", Finnish;
    // languageToCode must not hand "fi" back for Filipino.
    QTest::newRow("three letters read as two") << "fil" << int(QLocale::Finnish);
    QTest::newRow("legacy code no") << "no" << int(QLocale::NorwegianBokmal);
    QTest::newRow("legacy code iw") << "iw" << int(QLocale::Hebrew);
    // Unknown codes and codes shorter than two characters map to QLocale::C, never AnyLanguage.
    QTest::newRow("unknown code") << "zz" << int(QLocale::C);
    QTest::newRow("one character") << "e" << int(QLocale::C);
    QTest::newRow("empty") << "" << int(QLocale::C);
    QTest::newRow("null") << QString() << int(QLocale::C);
}

void tst_LocaleUtils::codeToLanguage()
{
    QFETCH(QString, code);
    QFETCH(int, language);
    QCOMPARE(int(LocaleUtils::codeToLanguage(code)), language);
}

void tst_LocaleUtils::codeToCountry_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("country");

    QTest::newRow("DE") << "DE" << int(QLocale::Germany);
    QTest::newRow("FI") << "FI" << int(QLocale::Finland);
    QTest::newRow("GB") << "GB" << int(QLocale::UnitedKingdom);
    QTest::newRow("US") << "US" << int(QLocale::UnitedStates);
    // Case does not matter in either direction: "fi" finds Finland and "DE" finds German.
    QTest::newRow("lower case") << "fi" << int(QLocale::Finland);
    // No English locale in Qt for these; they must not come out as the US.
    QTest::newRow("FR") << "FR" << int(QLocale::France);
    QTest::newRow("RU") << "RU" << int(QLocale::Russia);
    QTest::newRow("BR") << "BR" << int(QLocale::Brazil);
    QTest::newRow("unknown code") << "ZZ" << int(QLocale::AnyCountry);
    QTest::newRow("Antarctica, no locale at all") << "AQ" << int(QLocale::AnyCountry);
    QTest::newRow("digits") << "41" << int(QLocale::AnyCountry);
}

void tst_LocaleUtils::codeToCountry()
{
    QFETCH(QString, code);
    QFETCH(int, country);
    // Each call here goes through the QChar pointer form of codeToCountry, as the round-trip
    // loop's calls do.
    QCOMPARE(int(LocaleUtils::codeToCountry(code.constData())), country);
}

void tst_LocaleUtils::pointerFormsReadTwoCharacters()
{
    // What follows the two characters must not count.
    const QString text = QStringLiteral("deu_DEU");
    // In "deu_DEU" the first two characters "de" give German; the pointer four characters in reads
    // "DE" from "DEU" and gives Germany.
    QCOMPARE(LocaleUtils::codeToLanguage(text.constData()), QLocale::German);
    QCOMPARE(LocaleUtils::codeToCountry(text.constData() + 4), QLocale::Germany);

    // The cast makes the call use the QChar pointer overload, so a null pointer must give the C
    // fallback rather than a crash.
    QCOMPARE(LocaleUtils::codeToLanguage(static_cast<QChar const *>(nullptr)), QLocale::C);
    QCOMPARE(LocaleUtils::codeToCountry(nullptr), QLocale::AnyCountry);
}

void tst_LocaleUtils::languageCodesRoundTrip()
{
    // Every code handed out is two lower-case letters naming the same language.
    int coded = 0;
    for (int value = QLocale::Abkhazian; value <= QLocale::KoyraboroSenni; ++value) {
        const auto language = QLocale::Language(value);
        const QString code = LocaleUtils::languageToCode(language);
        // "C" marks a language without a two-letter code; such values are skipped, not counted.
        if (code == QLatin1String("C"))
            continue;
        ++coded;
        // qPrintable puts the offending code in the failure message.
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z]{2}$")).match(code).hasMatch(), qPrintable(code));
        QCOMPARE(LocaleUtils::codeToLanguage(code), language);
    }
    // The count keeps the test from passing when nearly every value is skipped: at least 101
    // languages must round-trip.
    QVERIFY(coded > 100);
}

void tst_LocaleUtils::countryCodesRoundTrip()
{
    int coded = 0;
    for (int value = QLocale::Afghanistan; value <= QLocale::SaintMartin; ++value) {
        const auto country = QLocale::Country(value);
        const QString code = LocaleUtils::countryToCode(country);
        // A null code means no code for that country; these are skipped, not counted.
        if (code.isNull())
            continue;
        ++coded;
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{2}$")).match(code).hasMatch(), qPrintable(code));
        QCOMPARE(LocaleUtils::codeToCountry(code.constData()), country);
    }
    // All but the few uninhabited territories Qt has no locale for.
    QVERIFY(coded > 230);
}

QTEST_GUILESS_MAIN(tst_LocaleUtils)
#include "tst_localeutils.moc"
