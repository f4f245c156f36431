/*
 * Plain records, one per kind of service answer. Each adds its payload fields to the base's
 * consumer key, server time, error code and request id. Their implicit copies work only because
 * each Qt-object member has a hand-written copy constructor and assignment, since a QObject cannot
 * itself be copied.
 */
#pragma once

// The typed answers of the account service, one per kind of response.

#include "model/profileinfodata.h"
#include "model/accountinfodata.h"
#include "network/restresponsebase.h"
#include "network/securityquestiondata.h"
#include "network/termsinfodata.h"
#include "network/tokeninfodata.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

namespace ZuaRestHandler {

struct TokenCreationResponse : RESTResponseBase
{
    QString accountId;
    TokenInfoData tokenInfo;
    AccountInfoData accountInfo;
    TermsInfoData termsInfo;
};

struct TokenRefreshResponse : RESTResponseBase
{
    TokenInfoData tokenInfo;
};

struct RegistrationResponse : RESTResponseBase
{
    QString accountId;
    TokenInfoData tokenInfo;
    AccountInfoData accountInfo;
};

struct DownloadProfileResponse : RESTResponseBase
{
    QString accountId;
    ProfileInfoData profile;
};

struct TermsUrlsResponse : RESTResponseBase
{
    QMap<QString, QVariant> services;
};

struct TermsAcceptanceStatusResponse : RESTResponseBase
{
    TermsInfoData termsInfo;
};

struct SecurityQuestionResponse : RESTResponseBase
{
    SecurityQuestionData securityQuestion;
};

struct UserNameAvailabilityResponse : RESTResponseBase
{
    // Starts false, so a record that no response fills reports the name as taken.
    bool available = false;
    QStringList suggestions;
};

} // namespace ZuaRestHandler
