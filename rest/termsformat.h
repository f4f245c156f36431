#pragma once

#include <QString>

namespace ZuaRestHandler {

enum TermsFormat {
    TermsFormatText = 0,
    TermsFormatHtml = 1,
};

inline QString termsFormatText(int format)
{
    switch (format) {
    case TermsFormatText: return QStringLiteral("text");
    case TermsFormatHtml: return QStringLiteral("html");
    default: return QStringLiteral("unknown");
    }
}

} // namespace ZuaRestHandler
