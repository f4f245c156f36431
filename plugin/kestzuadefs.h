#pragma once

#include <QMetaType>

namespace KestZuADefs {

// Errors the plugin raises itself. They travel as the SignOn::Error type with
// an empty message, in the same integer field as the service's own codes.
enum ErrorCode {
    MissingConsumerKey = 600,
    MissingConsumerSecret = 601,
    UnknownClient = 602,
    UntrustedClient = 603,
    NoToken = 604,
    OperationFailed = 605,
    SignInCancelled = 606,
    TermsStatusFailed = 607,
    UserIdAlreadySet = 608,
    TermsAcceptancePending = 609,
    TermsUpdateFailed = 610,
    MissingRegistrationData = 611,
    ForgotPasswordChosen = 612,
    SignInDialogFailed = 613,
    WrongOldPassword = 614,
    MissingPassword = 615,
    ClientNotInitialised = 1000,
    MissingInputData = 1001,
};

} // namespace KestZuADefs

Q_DECLARE_METATYPE(KestZuADefs::ErrorCode)
