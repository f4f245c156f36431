/*
 * Names the four ways the marketing-consent question can be shown and converts the service's text
 * for them into that enumeration.
 */
#pragma once

#include <QString>

namespace ZuaRestHandler {

// How the marketing-consent question is to be presented.
enum ConsentQueryVariant {
    ConsentImplicit = 1,
    ConsentPreTicked = 2,
    ConsentUnTicked = 3,
    ConsentUnTickedWithCopyText = 4,
};

inline ConsentQueryVariant consentQueryVariantFromText(const QString &text)
{
    if (text == QLatin1String("implicit"))
        return ConsentImplicit;
    if (text == QLatin1String("pre-ticked"))
        return ConsentPreTicked;
    if (text == QLatin1String("un-tickedWithCopyText"))
        return ConsentUnTickedWithCopyText;
    // Matching is case-sensitive. Any other text, including an empty one, yields ConsentUnTicked.
    return ConsentUnTicked;
}

} // namespace ZuaRestHandler
