/*
 * Converts between the command line's typed request arguments and QVariant values, and from result
 * QVariants to JSON. parseTypedArgument() splits an argument into key, optional type and text,
 * then converts the text to the named type. toJson() maps result values to JSON and recurses into
 * nested maps so that byte arrays at any map depth get the Base64 wrapping.
 */
#include "typedvalue.h"

#include <QJsonArray>
#include <QJsonObject>

bool parseTypedArgument(const QString &argument, TypedArgument &out, QString &error)
{
    // The split is at the first '=', so the value may hold more: "Secret=a=b" gives key "Secret"
    // and text "a=b". A missing '=' (-1) or a leading one (0) is rejected.
    const int equals = argument.indexOf(QLatin1Char('='));
    if (equals <= 0) {
        error = QStringLiteral("expected key=value or key:type=value, got \"%1\"").arg(argument);
        return false;
    }
    QString key = argument.left(equals);
    const QString text = argument.mid(equals + 1);
    QString type = QStringLiteral("string");
    // The type is taken after the first colon of the key: "ServerUrlValue:int=5" gives key
    // "ServerUrlValue" and type "int". "a:int:x=1" gives type "int:x", which is unknown.
    const int colon = key.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        type = key.mid(colon + 1);
        key = key.left(colon);
    }
    // Catches ":int=5", where the colon leaves nothing before it.
    if (key.isEmpty()) {
        error = QStringLiteral("empty key in \"%1\"").arg(argument);
        return false;
    }

    bool ok = true;
    QVariant value;
    if (type == QLatin1String("string")) {
        value = text;
    } else if (type == QLatin1String("int")) {
        // toInt() fails on text outside the 32-bit range or on non-digits, which sets ok to false
        // and reports the error below.
        value = text.toInt(&ok);
    } else if (type == QLatin1String("int64")) {
        value = text.toLongLong(&ok);
    } else if (type == QLatin1String("bool")) {
        // Case-sensitive, like the registration flags: "True" fails.
        ok = text == QLatin1String("true") || text == QLatin1String("false");
        value = text == QLatin1String("true");
    } else if (type == QLatin1String("bytes")) {
        // Decoding stops at the first invalid character instead of skipping it, so malformed
        // Base64 is reported rather than half-decoded.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ok = bool(decoded);
        value = *decoded;
    } else {
        error = QStringLiteral("unknown type \"%1\" (string, int, int64, bool, bytes)").arg(type);
        return false;
    }
    if (!ok) {
        error = QStringLiteral("\"%1\" is not a valid %2").arg(text, type);
        return false;
    }
    // out is written only on success; on any failure, the caller's TypedArgument stays as it was.
    out = {key, value};
    return true;
}

QJsonValue toJson(const QVariant &value)
{
    // Dispatches on userType(), so only these exact types get special forms. Everything else,
    // including plain lists, goes through QJsonValue::fromVariant().
    switch (value.userType()) {
    case QMetaType::QByteArray:
        // Wraps bytes as {"bytes":"<Base64>"} so they cannot be mistaken for a string value.
        return QJsonObject{{QStringLiteral("bytes"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QStringList: {
        QJsonArray list;
        for (const QString &item : value.toStringList())
            list.append(item);
        return list;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        // Recurses so that nested maps get the same conversions as the top level.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default:
        return QJsonValue::fromVariant(value);
    }
}
