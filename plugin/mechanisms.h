/*
 * Lists the mechanism names the plugin handles. The public list is advertised, and the private
 * list holds names that are also accepted without being advertised.
 * "privateMechanism_changepassword" sits in the public list despite its prefix, so the prefix
 * alone does not tell whether a name is advertised.
 */
#pragma once

#include <QStringList>

namespace KestZuASignOn {

// Advertised through mechanisms(), in this order.
inline QStringList publicMechanisms()
{
    // Fifteen names, built afresh on every call.
    return {
        QStringLiteral("initialise"),
        QStringLiteral("signIn"),
        QStringLiteral("token"),
        QStringLiteral("userId"),
        QStringLiteral("signature"),
        QStringLiteral("loginIdentifier"),
        QStringLiteral("timeSinceLastManualLogin"),
        QStringLiteral("serverUTCTime"),
        QStringLiteral("zuaAccountId"),
        QStringLiteral("launchSignInUi"),
        QStringLiteral("close"),
        QStringLiteral("emailAddress"),
        QStringLiteral("retrieveTermsUrls"),
        QStringLiteral("setUserId"),
        QStringLiteral("privateMechanism_changepassword"),
    };
}

// Accepted by process() but not advertised.
inline QStringList privateMechanisms()
{
    // Seventeen names, none of which repeats a public one, so each name belongs to exactly one
    // list.
    return {
        QStringLiteral("privateMechanism_signOut"),
        QStringLiteral("privateMechanism_resetPassword"),
        QStringLiteral("privateMechanism_updateMarketingConsent"),
        QStringLiteral("privateMechanism_retrieveMarketingConsent"),
        QStringLiteral("privateMechanism_updateTermsOfAcceptance"),
        QStringLiteral("privateMechanism_retrieveTermsOfAcceptance"),
        QStringLiteral("privateMechanism_downloadProfile"),
        QStringLiteral("privateMechanism_updateProfile"),
        QStringLiteral("privateMechanism_retrieveSecurityQuestion"),
        QStringLiteral("privateMechanism_updateSecurityQuestion"),
        QStringLiteral("privateMechanism_retrieveContactInfo"),
        QStringLiteral("privateMechanism_updateContactInfo"),
        QStringLiteral("privateMechanism_registerAccount"),
        QStringLiteral("privateMechanism_updateDeviceInfo"),
        QStringLiteral("privateMechanism_ensureToken"),
        QStringLiteral("privateMechanism_checkUserNameAvailability"),
        QStringLiteral("privateMechanism_retrieveSecurityQuestionList"),
    };
}

} // namespace KestZuASignOn
