/*
 * Numbers results by the operation that produced them, in two ranges: 1 to 15 and 101 to 117. Only
 * the first range has gaps.
 */
#pragma once

namespace KestZuASignOn {

// Value of "MechanismType" in a result: which operation produced it.
enum MechanismType {
    MechanismInitialise = 1,
    MechanismSignIn = 2,
    MechanismToken = 3,
    MechanismLoginIdentifier = 4,
    MechanismUserId = 5,
    MechanismEmailAddress = 6,
    MechanismZuaAccountId = 7,
    MechanismSignature = 8,
    MechanismTimeSinceLastManualLogin = 9,
    MechanismServerUTCTime = 10,
    // 11 is not used, so the numbers are not contiguous.
    MechanismClose = 12,
    // 13 is not used either.
    MechanismTermsUrlsRetrieved = 14,
    MechanismUserNameSet = 15,
    // The second range starts at 101 and runs without gaps to 117.
    MechanismSignOut = 101,
    MechanismPasswordReset = 102,
    MechanismPasswordChanged = 103,
    MechanismUpdateMarketingConsent = 104,
    MechanismRetrieveMarketingConsent = 105,
    MechanismUpdateTermsOfAcceptance = 106,
    MechanismRetrieveTermsOfAcceptance = 107,
    MechanismProfileDownloaded = 108,
    MechanismUpdateProfile = 109,
    MechanismSecurityQuestionRetrieved = 110,
    MechanismSecurityQuestionUpdated = 111,
    MechanismRetrieveContactInfo = 112,
    MechanismUpdateContactInfo = 113,
    MechanismAccountRegistered = 114,
    MechanismDeviceInfoUpdated = 115,
    MechanismUserNameAvailabilityChecked = 116,
    MechanismSecurityQuestionListRetrieved = 117,
};

} // namespace KestZuASignOn
