#pragma once

#include <QMetaType>
#include <QString>

namespace KestZuASignOn {

// Where the service keeps its terms documents for one country and language.
struct termsAcceptanceUrls
{
    QString tosUrl;
    QString serviceUrl;
    QString privacyPolicyUrl;
    QString serviceSpecificTosUrl;
};

// Why a terms-URL request is outstanding: which signal its answer produces.
enum TermsUrlRetrievalPurpose : int {
    TermsUrlsNone = 0,
    TermsUrlsAsPerRequest = 1,     // a client asked for them
    TermsUrlsForTosAcceptance = 2, // the terms dialog of a sign-in needs them
};

} // namespace KestZuASignOn

Q_DECLARE_METATYPE(KestZuASignOn::termsAcceptanceUrls)
