#pragma once

#include "model/accountinfodata.h"
#include "network/consentqueryvariant.h"
#include "network/preaccountinfo.h"
#include "network/requestinfodata.h"
#include "network/securityquestiondata.h"
#include "network/termsinfodata.h"
#include "network/tokeninfodata.h"

#include <QByteArray>
#include <QDomNode>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ZuaRestHandler {

class ProfileInfoData;

// Reads the account service's XML answers: finds the document's root, reads
// error documents into an error code and text, and fills the response records
// from success documents. Every parser walks the direct children of the node
// it is given and leaves whatever it does not find at its default.
class MsgParser : public QObject
{
    Q_OBJECT

public:
    // The document's root element. A document holding an element whose name
    // contains "error" or "Error" is an error document: info.errorCode becomes
    // 1004 and its root is returned. Otherwise the root is returned only when
    // it is a known response root. A document that does not parse, declares
    // a document type, or nests or piles attributes far beyond any answer of
    // the service gives a null node.
    static QDomNode processXml(RequestInfoData &info, const QString &xml);

    static void parseErrorxml(RequestInfoData &info, const QDomNode &root);
    static void parseErrorSubNode(RequestInfoData &info, const QDomNode &node);
    static void parseDetailedErrorCode(RequestInfoData &info, const QDomNode &node);
    static void convertStringToEnum(int &code, const QString &text);

    static void parseTokenResponseInfoNode(QString &accountId, TokenInfoData &tokenInfo,
                                           AccountInfoData &accountInfo, TermsInfoData &termsInfo,
                                           const QDomNode &root);
    static void parseTokenInfoNode(TokenInfoData &tokenInfo, const QDomNode &node);
    static void parseConditionsNode(TokenInfoData &tokenInfo, const QDomNode &node);
    static void parseAuthNode(TokenInfoData &tokenInfo, const QDomNode &node);
    static void parseUserInfoNode(QString &accountId, AccountInfoData &accountInfo, const QDomNode &node);
    static void parseTermsInfoNode(TermsInfoData &termsInfo, const QDomNode &node);
    static void parseRegistrationResponseInfoNode(QString &accountId, AccountInfoData &accountInfo,
                                                  TokenInfoData &tokenInfo, const QDomNode &root);
    static void parseCaptchaCreationResponse(QString &captchaId, QString &imageType, QByteArray &imageData,
                                             const QDomNode &root);
    static void parseUserNameSuggestionsResponseNode(QStringList &suggestions, const QDomNode &root);
    static void parseSecurityQuestionsResponse(QMap<QString, QVariant> &questions, const QDomNode &root);
    static void parseSecurityQuestionResponse(SecurityQuestionData &question, const QDomNode &root);
    static void parseDetectPreAccount(PreAccountInfo &info, const QDomNode &root);
    static void parseConsentQueryVariantResponseNode(ConsentQueryVariant &variant, const QDomNode &root);
    static void parseServiceQueryResponse(QMap<QString, QVariant> &services, const QDomNode &root);
    static void parseProfileQueryResponseNode(QString &accountId, ProfileInfoData &profile, const QDomNode &root);
    static void parseProfileUpdateResponseNode(QString &accountId, ProfileInfoData &profile, const QDomNode &root);
    static void parseProfileNode(QString &accountId, ProfileInfoData &profile, const QDomNode &node);
    static void parseServicesNode(ProfileInfoData &profile, const QDomNode &node);
};

} // namespace ZuaRestHandler
