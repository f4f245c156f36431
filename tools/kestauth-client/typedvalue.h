#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

// Command-line values of the form key=value (a string) or key:type=value,
// with type one of string, int, int64, bool, bytes (Base64).
struct TypedArgument
{
    QString key;
    QVariant value;
};

// Returns false and fills `error` when the argument is malformed.
bool parseTypedArgument(const QString &argument, TypedArgument &out, QString &error);

// JSON form of a result value: strings, numbers, booleans and lists as they
// are; byte arrays as {"bytes": "<Base64>"}, date-times as ISO text.
QJsonValue toJson(const QVariant &value);
