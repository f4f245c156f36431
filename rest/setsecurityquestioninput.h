#pragma once

#include <QString>

namespace ZuaRestHandler {

// Input of a security-question update: the chosen question's id and the answer.
struct SetSecurityQuestionInput
{
    QString securityQuestionId;
    QString securityAnswer;
};

} // namespace ZuaRestHandler
