/*
 * Makes one object re-emit, one connection per signal, each typed response signal another object
 * emits. Source and target must both declare every signal named here with the same arguments, or
 * instantiating the template fails to compile. This function forwards only the signals it lists.
 */
#pragma once

#include <QObject>

namespace ZuaRestHandler {

// Connects every typed response signal of source to the signal of the same
// name and arguments on target. The processor, the transport and the request
// handler facade all carry this one set of signals, so the chain is declared
// here once.
template <typename Source, typename Target>
void forwardResponseSignals(Source *source, Target *target)
{
    // These are signal-to-signal connections with the default connection type. Within one thread
    // the target re-emits at once; across threads it re-emits from its own thread's event loop.
    // Calling this twice for the same pair adds every connection again, and each response is then
    // delivered twice.
    QObject::connect(source, &Source::signInResponse, target, &Target::signInResponse);
    QObject::connect(source, &Source::tokenRefreshResponse, target, &Target::tokenRefreshResponse);
    QObject::connect(source, &Source::userNameAvailabilityResponse, target, &Target::userNameAvailabilityResponse);
    QObject::connect(source, &Source::retrieveCaptchaImageResponse, target, &Target::retrieveCaptchaImageResponse);
    QObject::connect(source, &Source::registerAccountResponse, target, &Target::registerAccountResponse);
    QObject::connect(source, &Source::retrieveSecQueListResponse, target, &Target::retrieveSecQueListResponse);
    QObject::connect(source, &Source::detectPreAccountResponse, target, &Target::detectPreAccountResponse);
    QObject::connect(source, &Source::retrieveTOSResponse, target, &Target::retrieveTOSResponse);
    QObject::connect(source, &Source::tokenDeletionResponse, target, &Target::tokenDeletionResponse);
    QObject::connect(source, &Source::emailIdAvailabilityResponse, target, &Target::emailIdAvailabilityResponse);
    QObject::connect(source, &Source::queryMarketingVariantResponse, target, &Target::queryMarketingVariantResponse);
    QObject::connect(source, &Source::downloadProfileResponse, target, &Target::downloadProfileResponse);
    QObject::connect(source, &Source::retrieveSecurityQuestionResponse, target,
                     &Target::retrieveSecurityQuestionResponse);
    QObject::connect(source, &Source::updateSecurityQuestionResponse, target, &Target::updateSecurityQuestionResponse);
    QObject::connect(source, &Source::requestPasswordResetResponse, target, &Target::requestPasswordResetResponse);
    QObject::connect(source, &Source::setUserIdResponse, target, &Target::setUserIdResponse);
    QObject::connect(source, &Source::accountRegistrationResponse, target, &Target::accountRegistrationResponse);
    QObject::connect(source, &Source::updateTermsAcceptanceResponse, target, &Target::updateTermsAcceptanceResponse);
    QObject::connect(source, &Source::retrieveTermsAcceptanceResponse, target,
                     &Target::retrieveTermsAcceptanceResponse);
    QObject::connect(source, &Source::updateDeviceInfoResponse, target, &Target::updateDeviceInfoResponse);
    QObject::connect(source, &Source::changePasswordResponse, target, &Target::changePasswordResponse);
    QObject::connect(source, &Source::passwordResetResponse, target, &Target::passwordResetResponse);
    // The answers to the marketing-consent, contacts and profile-update
    // requests, which carry their outcome only.
    QObject::connect(source, &Source::retrieveMarketingConsentResponse, target,
                     &Target::retrieveMarketingConsentResponse);
    QObject::connect(source, &Source::updateMarketingConsentResponse, target, &Target::updateMarketingConsentResponse);
    QObject::connect(source, &Source::retrieveContactsInfoResponse, target, &Target::retrieveContactsInfoResponse);
    QObject::connect(source, &Source::updateContactsInfoResponse, target, &Target::updateContactsInfoResponse);
    // With member-function pointers, a mismatch between source and target signatures is caught at
    // compile time, not reported at run time.
    QObject::connect(source, &Source::updateProfileResponse, target, &Target::updateProfileResponse);
}

} // namespace ZuaRestHandler
