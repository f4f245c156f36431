#pragma once

#include <QString>

namespace ZuaRestHandler {

// A fixed underlying type: clients may hand in any integer, and a value
// other than the two below must still be representable (it is written "unknown").
enum TermsFormat : int {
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
