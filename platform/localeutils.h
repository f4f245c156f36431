#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

// Two-letter language (ISO 639-1) and country (ISO 3166-1 alpha-2) codes as
// the account service writes them, to and from Qt's locale enumerations. The
// code sets are those of Qt's own locale tables.
namespace LocaleUtils {

// Reads exactly two characters at code.
QLocale::Language codeToLanguage(QChar const *code);
// A locale name such as "en_GB" gives the language of its first two letters;
// a text of fewer than two characters is no code (QLocale::C).
QLocale::Language codeToLanguage(QString const &code);
// Reads exactly two characters at code; a code that names no country Qt
// knows gives QLocale::AnyCountry.
QLocale::Country codeToCountry(QChar const *code);

// "C" for a language outside Abkhazian to Koyraboro Senni, or one that has no
// two-letter code in Qt's tables.
QString languageToCode(QLocale::Language language);
// A null text for a country outside Afghanistan to Saint Martin, or one that
// has no code in Qt's tables.
QString countryToCode(QLocale::Country country);

} // namespace LocaleUtils
