#include "platform/localeutils.h"

#include <QHash>

namespace LocaleUtils {

namespace {

// The account service and its clients know the languages and countries of
// Qt 4's tables; values beyond them are not sent.
constexpr int LastKnownLanguage = 213; // Koyraboro Senni
constexpr int LastKnownCountry = 245;  // Saint Martin

QString noLanguageCode()
{
    return QStringLiteral("C");
}

// Country codes as Qt's locale tables have them. A locale for the country in
// any language will do: Qt has English locales for only some countries, and
// for the others QLocale(English, country) silently falls back to en_US.
struct CountryCodes
{
    QHash<QString, QLocale::Country> byCode;
    QHash<int, QString> byCountry;
};

const CountryCodes &countryCodes()
{
    static const CountryCodes codes = [] {
        CountryCodes table;
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry);
        for (const QLocale &locale : locales) {
            // "fr_FR" gives "FR"; region codes such as "es_419" are no country.
            const QString code = locale.name().section(QLatin1Char('_'), 1, 1);
            if (code.size() != 2 || locale.country() == QLocale::AnyCountry)
                continue;
            table.byCode.insert(code, locale.country());
            table.byCountry.insert(locale.country(), code);
        }
        return table;
    }();
    return codes;
}

} // namespace

QLocale::Language codeToLanguage(QChar const *code)
{
    if (!code)
        return QLocale::C;
    return QLocale(QString(code, 2)).language();
}

QLocale::Language codeToLanguage(QString const &code)
{
    // Never read past the text: a shorter one is no code.
    if (code.size() < 2)
        return QLocale::C;
    return codeToLanguage(code.constData());
}

QLocale::Country codeToCountry(QChar const *code)
{
    if (!code)
        return QLocale::AnyCountry;
    return countryCodes().byCode.value(QString(code, 2).toUpper(), QLocale::AnyCountry);
}

QString languageToCode(QLocale::Language language)
{
    if (language < QLocale::Abkhazian || language > LastKnownLanguage)
        return noLanguageCode();
    const QLocale locale(language, QLocale::AnyCountry);
    // Without data for the language Qt falls back to the default locale,
    // whose code would name another language.
    if (locale.language() != language)
        return noLanguageCode();
    // Languages with only a three-letter code ("fil_PH") have no two-letter
    // one; their first two letters would name another language ("fi").
    const QString code = locale.name().section(QLatin1Char('_'), 0, 0);
    return code.size() == 2 ? code : noLanguageCode();
}

QString countryToCode(QLocale::Country country)
{
    if (country < QLocale::Afghanistan || country > LastKnownCountry)
        return QString();
    return countryCodes().byCountry.value(country);
}

} // namespace LocaleUtils
