#pragma once

namespace KestZuASignOn {

// Why a profile is being downloaded: it selects the signal its answer
// produces. Only one download is outstanding at a time.
enum ProfileDownloadPurpose {
    ProfileDownloadNone = 0,
    ProfileForClient = 1,          // profileDownloaded
    ProfileForTermsAcceptance = 2, // profileToRetrieveDataForTOS
    ProfileForTermsUrlsQuery = 3,  // profileToRetrieveDataForTOSUrlsQuery
};

} // namespace KestZuASignOn
