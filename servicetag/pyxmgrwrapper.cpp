#include "servicetag/pyxmgrwrapper.h"

#include "rest/timestampmanager.h"

#include <algorithm>

namespace ZuaRestHandler {

namespace {

constexpr int OutputCapacity = 3000;

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

PyxMgrWrapper::PyxMgrWrapper() = default;

bool PyxMgrWrapper::isServiceTagAvailable()
{
    if (mState == ServiceTagUnknown) {
        QByteArray scratch;
        loadServiceTag(scratch, QStringLiteral(":SSO_REGISTRATION"));
    }
    return mState == ServiceTagAvailable;
}

void PyxMgrWrapper::loadServiceTag(QByteArray &tag, const QString &id)
{
    mState = ServiceTagUnavailable;
    const QString text = id + QLatin1Char(':') + TimeStampManager::getTimeStampManager()->timeStamp();
    if (serviceTag(tag, text))
        mState = ServiceTagAvailable;
}

int PyxMgrWrapper::serviceTag(QByteArray &tag, const QString &text)
{
    tag.clear();
    // A character outside ASCII would silently become another byte and so
    // another request: refuse it, as the server would an overlong input.
    if (!isAscii(text))
        return 0;
    // Every byte of the text, a zero among them, is sent as it stands.
    const QByteArray input = text.toLatin1();
    QByteArray output(OutputCapacity, '\0');
    int outputLength = 0;
    unsigned error = 0;
    const int result = PyX_ServiceTag(input.constData(), int(input.size()), output.data(), &outputLength,
                                      OutputCapacity, &error);
    if (result)
        tag = output.left(outputLength).toBase64();
    return result;
}

} // namespace ZuaRestHandler
