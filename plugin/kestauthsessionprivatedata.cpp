/*
 * Decodes the "UpdateSecurityQuestion" key, a byte array holding two QDataStream strings, into the
 * input for the security-question update.
 */
#include "plugin/kestauthsessionprivatedata.h"

#include <QDataStream>

namespace KestZuASignOn {

ZuaRestHandler::SetSecurityQuestionInput KestAuthSessionPrivateData::UpdateSecurityQuestion() const
{
    const QByteArray bytes = m_data.value(QStringLiteral("UpdateSecurityQuestion")).toByteArray();
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_8);
    QString questionId;
    QString answer;
    stream >> questionId >> answer;
    // A short or damaged array yields an empty input, never a half-filled one.
    if (stream.status() != QDataStream::Ok)
        return {};
    return {questionId, answer};
}

} // namespace KestZuASignOn
