/*
 * A copyable Qt object holding one security question's id and text together with a user name, kept
 * by value inside response records.
 */
#pragma once

#include <QObject>
#include <QString>

namespace ZuaRestHandler {

class SecurityQuestionData : public QObject
{
    Q_OBJECT

public:
    explicit SecurityQuestionData(QObject *parent = nullptr) : QObject(parent) {}
    SecurityQuestionData(const SecurityQuestionData &other, QObject *parent = nullptr)
        : QObject(parent)
    {
        *this = other;
    }
    // Copies only the three texts. The QObject base, with its parent and object name, stays this
    // object's own.
    SecurityQuestionData &operator=(const SecurityQuestionData &other)
    {
        passwordQuestionId = other.passwordQuestionId;
        passwordQuestionText = other.passwordQuestionText;
        username = other.username;
        return *this;
    }

    QString passwordQuestionId;
    QString passwordQuestionText;
    QString username;
};

} // namespace ZuaRestHandler
