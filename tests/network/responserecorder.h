/*
 * Collects the typed response signals of any source class that declares the same signal names into
 * the public answers list, in delivery order, through attach. Each connection flattens its signal
 * into one Answer. Signals that carry a record go through the add overload taking
 * RESTResponseBase, which copies its errorCode, consumerKey, requestId and serverTime. Signals
 * that carry only an int error leave those fields at their defaults. The detail text takes one
 * payload property per signal, so tests can tell answers apart by comparing strings, and
 * signalNames() gives just the sequence of names.
 */
#pragma once

#include "network/consentqueryvariant.h"
#include "network/preaccountinfo.h"
#include "network/responserecords.h"

#include <QDateTime>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Records every typed response signal of a transport or facade in one shape:
// the signal's name, its error code, the common record fields (for
// record-style signals) and one text that tells the payload apart.
class ResponseRecorder : public QObject
{
public:
    // For signals that carry only an int error, consumerKey stays empty, requestId 0 and
    // serverTime null.
    struct Answer
    {
        QString signal;
        int errorCode = -1;
        QString consumerKey;
        int requestId = 0;
        QDateTime serverTime;
        QString detail;
    };

    // Source must declare every signal connected below; a class that lacks one fails to compile
    // when attach is instantiated for it.
    template <typename Source>
    void attach(Source *source);

    QStringList signalNames() const
    {
        QStringList names;
        for (const Answer &answer : answers)
            names.append(answer.signal);
        return names;
    }

    QList<Answer> answers;

private:
    void add(const char *signal, int errorCode, const QString &detail = QString())
    {
        // The brace order must match the order of Answer's members.
        answers.append({QString::fromLatin1(signal), errorCode, QString(), 0, QDateTime(), detail});
    }
    void add(const char *signal, const ZuaRestHandler::RESTResponseBase &record, const QString &detail = QString())
    {
        answers.append({QString::fromLatin1(signal), record.errorCode, record.consumerKey, record.requestId,
                        record.serverTime, detail});
    }
};

template <typename Source>
void ResponseRecorder::attach(Source *source)
{
    using namespace ZuaRestHandler;
    // Makes a slot for signals whose payload is only the common record; the name is a string
    // literal, so capturing the pointer is enough, and the detail stays empty.
    const auto base = [this](const char *name) {
        return [this, name](const RESTResponseBase &record) { add(name, record); };
    };
    connect(source, &Source::signInResponse, this,
            [this](const TokenCreationResponse &r) { add("signInResponse", r, r.accountId); });
    connect(source, &Source::tokenRefreshResponse, this,
            [this](const TokenRefreshResponse &r) { add("tokenRefreshResponse", r, QString::number(r.tokenInfo.ttl)); });
    connect(source, &Source::userNameAvailabilityResponse, this, [this](const UserNameAvailabilityResponse &r) {
        // When the name is taken, the detail is the comma-joined suggestions, which is empty if
        // there were none.
        add("userNameAvailabilityResponse", r,
            r.available ? QStringLiteral("available") : r.suggestions.join(QLatin1Char(',')));
    });
    connect(source, &Source::retrieveCaptchaImageResponse, this,
            [this](int error, const QByteArray &image, const QString &captchaId) {
                // Reports "no image" when either the image is null or the id is empty; an empty
                // but non-null image with an id counts as "image".
                add("retrieveCaptchaImageResponse", error,
                    image.isNull() || captchaId.isEmpty() ? QStringLiteral("no image") : QStringLiteral("image"));
            });
    connect(source, &Source::registerAccountResponse, this, [this](int error) { add("registerAccountResponse", error); });
    connect(source, &Source::retrieveSecQueListResponse, this, [this](int error, const QVariantMap &list) {
        add("retrieveSecQueListResponse", error, QString::number(list.size()));
    });
    connect(source, &Source::detectPreAccountResponse, this,
            [this](int error, const PreAccountInfo &info) { add("detectPreAccountResponse", error, info.preAccountId); });
    connect(source, &Source::retrieveTOSResponse, this, [this](const TermsUrlsResponse &r) {
        // The detail is the services' keys joined with commas.
        add("retrieveTOSResponse", r, QStringList(r.services.keys()).join(QLatin1Char(',')));
    });
    connect(source, &Source::tokenDeletionResponse, this, base("tokenDeletionResponse"));
    connect(source, &Source::emailIdAvailabilityResponse, this,
            [this](int error) { add("emailIdAvailabilityResponse", error); });
    connect(source, &Source::queryMarketingVariantResponse, this, [this](int error, ConsentQueryVariant variant) {
        // The variant enum is recorded by its integer value.
        add("queryMarketingVariantResponse", error, QString::number(variant));
    });
    connect(source, &Source::downloadProfileResponse, this,
            [this](const DownloadProfileResponse &r) { add("downloadProfileResponse", r, r.accountId); });
    connect(source, &Source::retrieveSecurityQuestionResponse, this, [this](const SecurityQuestionResponse &r) {
        add("retrieveSecurityQuestionResponse", r, r.securityQuestion.passwordQuestionId);
    });
    connect(source, &Source::updateSecurityQuestionResponse, this, base("updateSecurityQuestionResponse"));
    connect(source, &Source::requestPasswordResetResponse, this,
            [this](int error) { add("requestPasswordResetResponse", error); });
    connect(source, &Source::setUserIdResponse, this,
            [this](const DownloadProfileResponse &r) { add("setUserIdResponse", r, r.accountId); });
    connect(source, &Source::accountRegistrationResponse, this, [this](const RegistrationResponse &r) {
        add("accountRegistrationResponse", r, r.accountInfo.username);
    });
    connect(source, &Source::updateTermsAcceptanceResponse, this, base("updateTermsAcceptanceResponse"));
    connect(source, &Source::retrieveTermsAcceptanceResponse, this, [this](const TermsAcceptanceStatusResponse &r) {
        // Reports only whether all terms are accepted, not which ones are pending.
        add("retrieveTermsAcceptanceResponse", r, r.termsInfo.allAccepted() ? QStringLiteral("accepted")
                                                                            : QStringLiteral("pending"));
    });
    connect(source, &Source::updateDeviceInfoResponse, this, base("updateDeviceInfoResponse"));
    connect(source, &Source::changePasswordResponse, this, base("changePasswordResponse"));
    connect(source, &Source::passwordResetResponse, this, base("passwordResetResponse"));
    connect(source, &Source::retrieveMarketingConsentResponse, this, base("retrieveMarketingConsentResponse"));
    connect(source, &Source::updateMarketingConsentResponse, this, base("updateMarketingConsentResponse"));
    connect(source, &Source::retrieveContactsInfoResponse, this, base("retrieveContactsInfoResponse"));
    connect(source, &Source::updateContactsInfoResponse, this, base("updateContactsInfoResponse"));
    // Every remaining record-only signal goes through base, so its answer carries no detail.
    connect(source, &Source::updateProfileResponse, this, base("updateProfileResponse"));
}
