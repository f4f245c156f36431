#pragma once

#include <QByteArray>
#include <QString>

// Builds the registration record a client hands to
// "privateMechanism_registerAccount" ("RegistrationData") from readable
// fields: "user=jdoe,email=j@example.com,password=pw,captcha=ab3d". A comma
// or backslash inside a value is written "\," or "\\".
// False, with a message, for an unknown field or a value that does not read.
bool buildRegistrationRecord(const QString &fields, QByteArray &record, QString &error);

// The field names buildRegistrationRecord() knows, for help texts.
QString registrationFieldHelp();
