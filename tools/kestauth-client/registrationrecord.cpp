/*
 * Turns a "name=value,..." text into the binary registration record sent as "RegistrationData".
 * The text is first split on unescaped commas, and each part is checked against the known field
 * names. The birth date, gender and marketing flags are then validated, and the fields are written
 * with QDataStream in a fixed order. Any field that is absent is written as an empty or default
 * value, so the record always has the same layout.
 */
#include "registrationrecord.h"

#include <QDataStream>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QStringList>

namespace {

// Splits on commas not escaped with a backslash.
QStringList splitFields(const QString &text)
{
    // Escape handling: a backslash takes the next character literally, so "a\,b,c" gives "a,b" and
    // "c", and "\\" gives one backslash. A backslash at the very end is kept as is. "a,,b" gives
    // an empty middle part, which the caller skips.
    QStringList parts;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text.at(++i);
        } else if (c == QLatin1Char(',')) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

// The accepted field names, in the order registrationFieldHelp() lists them. A name outside this
// list makes the build fail.
const QStringList kFields{
    QStringLiteral("user"),        QStringLiteral("captcha"),    QStringLiteral("password"),
    QStringLiteral("mobile"),      QStringLiteral("email"),      QStringLiteral("question"),
    QStringLiteral("answer"),      QStringLiteral("birth"),      QStringLiteral("first-name"),
    QStringLiteral("last-name"),   QStringLiteral("country"),    QStringLiteral("gender"),
    QStringLiteral("language"),    QStringLiteral("mobile-marketing"), QStringLiteral("email-marketing"),
    QStringLiteral("captcha-id"),  QStringLiteral("service-tag"),
};

// Only lowercase "true" and "false" are accepted. An empty text reads as false and is accepted, so
// an absent field is fine; "TRUE" or "1" fails.
bool readFlag(const QString &text, bool &out)
{
    out = text == QLatin1String("true");
    return out || text.isEmpty() || text == QLatin1String("false");
}

} // namespace

QString registrationFieldHelp()
{
    return kFields.join(QStringLiteral(", "));
}

bool buildRegistrationRecord(const QString &fields, QByteArray &record, QString &error)
{
    // A repeated field name keeps its last value, because insert() replaces.
    QHash<QString, QString> values;
    for (const QString &part : splitFields(fields)) {
        if (part.isEmpty())
            continue;
        const int equals = part.indexOf(QLatin1Char('='));
        const QString name = part.left(equals);
        // An equals of -1 (no '=') or 0 (empty name) is rejected here, before the name is used.
        // The message shows the whole part and the known names.
        if (equals <= 0 || !kFields.contains(name)) {
            error = QStringLiteral("unknown registration field \"%1\" (known: %2)").arg(part, registrationFieldHelp());
            return false;
        }
        values.insert(name, part.mid(equals + 1));
    }

    // Without a birth field the QDate stays null and is written as such; only a given but
    // unreadable date fails.
    QDate birth;
    if (!values.value(QStringLiteral("birth")).isEmpty()) {
        birth = QDate::fromString(values.value(QStringLiteral("birth")), Qt::ISODate);
        if (!birth.isValid()) {
            error = QStringLiteral("birth must be YYYY-MM-DD");
            return false;
        }
    }
    const QString genderText = values.value(QStringLiteral("gender"));
    // An absent gender stays 0; "male" maps to 1 and "female" to 2, and anything else fails.
    qint32 gender = 0;
    if (genderText == QLatin1String("male"))
        gender = 1;
    else if (genderText == QLatin1String("female"))
        gender = 2;
    else if (!genderText.isEmpty()) {
        error = QStringLiteral("gender is male or female");
        return false;
    }
    bool mobileMarketing = false;
    bool emailMarketing = false;
    if (!readFlag(values.value(QStringLiteral("mobile-marketing")), mobileMarketing)
        || !readFlag(values.value(QStringLiteral("email-marketing")), emailMarketing)) {
        error = QStringLiteral("the marketing fields are true or false");
        return false;
    }
    const QString language = values.value(QStringLiteral("language"));
    const QString country = values.value(QStringLiteral("country"));
    // The locale is built from "language_country", for example "de_AT"; with no language it uses
    // "C". It is used below only to derive the language and country enum values.
    const QLocale locale(language.isEmpty() ? QStringLiteral("C") : language + QLatin1Char('_') + country);

    // Clearing first makes the record hold only this build's bytes, even if the caller passed a
    // filled array.
    record.clear();
    QDataStream out(&record, QIODevice::WriteOnly);
    // Pins the stream format, so the bytes of QString, QDate and the integers do not depend on the
    // Qt version that runs this.
    out.setVersion(QDataStream::Qt_4_8);
    auto text = [&](const char *name) { return values.value(QLatin1String(name)); };
    // The order of writes is the record's layout, and a reader must take the fields in exactly
    // this sequence. Country and language are written both as text and as enum values. The enum
    // falls back to C or AnyCountry when its text is empty. The final field is written as UTF-8
    // bytes rather than as a QString.
    out << text("user") << text("captcha") << text("password") << text("mobile") << text("email")
        << text("question") << text("answer") << birth << text("first-name") << text("last-name") << country
        << gender << false << false << language
        << qint32(language.isEmpty() ? QLocale::C : locale.language())
        << qint32(country.isEmpty() ? QLocale::AnyCountry : locale.country()) << qint32(0) << mobileMarketing
        << emailMarketing << text("captcha-id") << text("service-tag").toUtf8();
    return true;
}
