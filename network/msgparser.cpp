/*
 * Turns the service's XML answers into the program's data records. processXml first scans the raw
 * text without building a tree and drops a document that has a DOCTYPE, a tag with too many
 * attributes, too deep nesting or bad syntax; along the way it notes any element whose name
 * contains "error". Only then is a DOM built, and the top-level element is returned if the
 * document was marked as an error or has a known response root. The caller passes that node to the
 * parse function for its response type. Each parse function walks the node's direct children by
 * tag name and writes into the records it was given, ignoring tags it does not know.
 */
#include "network/msgparser.h"

#include "model/profileinfodata.h"
#include "network/utctime.h"
#include "network/zazavizerrorcode.h"
#include "platform/localeutils.h"

#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

namespace ZuaRestHandler {

namespace {

// The service's documents nest a few levels; anything far deeper is hostile,
// and Qt's DOM frees its trees recursively.
constexpr int MaxElementDepth = 64;

// QXmlStreamReader compares every attribute with all earlier ones of its
// element, so a tag with tens of thousands of them costs many seconds. No
// answer of the service comes near this many.
constexpr int MaxAttributesPerElement = 1024;

// The default value, with both flags false, means "rejected". scanDocument returns it for every
// document it refuses.
struct DocumentScan
{
    bool wellFormed = false;
    bool hasErrorElement = false;
};

// The match is case-sensitive and may fall anywhere in the name. For example, "registrationError"
// and "errorResponse" both count, but "ERROR" does not.
bool isErrorName(const QStringRef &name)
{
    return name.contains(QLatin1String("error")) || name.contains(QLatin1String("Error"));
}

// All attributes of an element lie between its "<" and the next "<" (which
// cannot occur inside markup), so the "=" signs between two "<" bound their
// number. Linear, and done before any XML parsing.
bool attributesBounded(const QString &xml)
{
    // signs counts the "=" characters seen since the last "<". An "=" in the character data after
    // a tag also counts, so the check can reject text with many "=" signs in its content, but it
    // never undercounts a tag. With the limit of 1024, the 1025th sign fails the whole document.
    int signs = 0;
    for (const QChar c : xml) {
        if (c == QLatin1Char('<'))
            signs = 0;
        else if (c == QLatin1Char('=') && ++signs > MaxAttributesPerElement)
            return false;
    }
    return true;
}

// One streaming pass before the DOM is built: bounds the nesting and tells
// error documents apart by their element names only. Character data and
// attribute values are the users' (a user name may well contain "error").
DocumentScan scanDocument(const QString &xml)
{
    // On the early return below, this default scan goes back unchanged, so processXml treats the
    // text as not well formed.
    DocumentScan scan;
    // The service declares no document types. Their internal subsets (entity
    // and attribute-list declarations) are where a hostile document makes an
    // XML parser spend time and memory, so a document with one is not read.
    if (xml.contains(QLatin1String("<!DOCTYPE")) || !attributesBounded(xml))
        return scan;
    QXmlStreamReader reader(xml);
    // Namespace processing is off here and in processXml, so a prefixed name such as
    // "ns:registrationError" is checked as one whole string.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // A fresh scan is returned rather than the partial one, so a document that is too deep
            // counts as rejected even if an error element was already seen.
            if (++depth > MaxElementDepth)
                return DocumentScan();
            if (isErrorName(reader.qualifiedName()))
                scan.hasErrorElement = true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // Truncated or malformed text leaves hasError set, so wellFormed is false and processXml
    // returns a null node.
    scan.wellFormed = !reader.hasError();
    return scan;
}

// The list is built once, on first use. Names are compared case-sensitively, and a root that is
// not listed is skipped unless the scan found an error element.
bool isResponseRoot(const QString &tag)
{
    static const QStringList roots{
        QStringLiteral("tokenCreationResponse"),
        QStringLiteral("tokenRefreshResponse"),
        QStringLiteral("captchaCreationResponse"),
        QStringLiteral("userNameAvailabilityResponse"),
        QStringLiteral("registrationResponse"),
        QStringLiteral("profileQueryResponse"),
        QStringLiteral("simplifiedPasswordQuestionResponse"),
        QStringLiteral("simplifiedChangePasswordResponse"),
        QStringLiteral("securityQuestionsResponse"),
        QStringLiteral("profileUpdateResponse"),
        QStringLiteral("marketingConsentQueryResponse"),
        QStringLiteral("contactsUpdateResponse"),
        QStringLiteral("serviceQueryResponse"),
        QStringLiteral("termsQueryResponse"),
        QStringLiteral("guardianTokenCreationResponse"),
        QStringLiteral("consentQueryVariantResponse"),
        QStringLiteral("autoDetectionResponse"),
        QStringLiteral("phoneActivationRegistrationResponse"),
    };
    return roots.contains(tag);
}

// parseErrorxml walks these four containers with parseErrorSubNode. contactUpdateError is handled
// separately because it also sets an error code of its own first.
bool isSubErrorElement(const QString &tag)
{
    return tag == QLatin1String("registrationError") || tag == QLatin1String("profileUpdateError")
        || tag == QLatin1String("guardianValidationError")
        || tag == QLatin1String("phoneActivationRegistrationError");
}

// Calls visit(element, tagName) for every direct child element, in document
// order.
template<typename Visit>
void forEachChildElement(const QDomNode &node, Visit visit)
{
    // Only element children are visited. Text, comments and processing instructions between them
    // are skipped, and so are grandchildren.
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        visit(child, child.tagName());
}

// QVariant's string-to-bool conversion gives false for an empty text, "0" or "false" (in any case)
// and true for any other text, so "no" reads as true.
bool booleanValue(const QString &text)
{
    return QVariant(text).toBool();
}

QDateTime dateTimeValue(const QString &text)
{
    // A text that does not fit this pattern gives an invalid QDateTime, which is stored as it is.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ"));
}

QDate dateValue(const QString &text)
{
    // For example, "1980-05-17Z" fits this pattern. Any other form gives an invalid QDate, which
    // parseProfileNode stores unchanged as the date of birth.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-ddZ"));
}

QLocale::Country countryValue(const QString &text)
{
    // The code is the first two characters; never read past a shorter text.
    if (text.size() < 2)
        return QLocale::AnyCountry;
    return LocaleUtils::codeToCountry(text.constData());
}

Gender genderValue(const QString &text)
{
    // Upper-casing makes the match case-insensitive: "male", "Male" and "MALE" all give
    // GenderMale. Any other text, including an empty one, gives GenderNotSet.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("MALE"))
        return GenderMale;
    if (upper == QLatin1String("FEMALE"))
        return GenderFemale;
    return GenderNotSet;
}

// "extensions" of a sub-error: the age verification the service asks for.
void parseAgeVerification(RequestInfoData &info, const QDomNode &extensions)
{
    // Each recognised ageVerificationMethod overwrites errorCode, so the last one in document
    // order wins. Unknown method texts leave the code unchanged.
    forEachChildElement(extensions, [&info](const QDomElement &needed, const QString &tag) {
        if (tag != QLatin1String("ageVerificationNeeded"))
            return;
        forEachChildElement(needed, [&info](const QDomElement &method, const QString &methodTag) {
            if (methodTag != QLatin1String("ageVerificationMethod"))
                return;
            const QString text = method.text();
            if (text == QLatin1String("SIMPLECONSENT"))
                info.errorCode = ZazavizAgeVerificationSimpleConsent;
            else if (text == QLatin1String("DISALLOWED"))
                info.errorCode = ZazavizAgeVerificationDisallowed;
        });
    });
}

} // namespace

// A null node means there is nothing to parse: the scan rejected the text, the document holds no
// element, or its root is neither an error document nor a known response.
QDomNode MsgParser::processXml(RequestInfoData &info, const QString &xml)
{
    const DocumentScan scan = scanDocument(xml);
    if (!scan.wellFormed)
        return QDomNode();

    // The DOM is built from a second reader over the same text, with the same namespace setting,
    // so it parses exactly the document the scan accepted.
    QDomDocument document;
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    document.setContent(&reader, false);

    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        // When any element anywhere has an error-like name, the top-level element is returned with
        // ZazavizUnknownError already set. parseErrorxml can then replace that code from the
        // document's contents.
        if (scan.hasErrorElement) {
            info.errorCode = ZazavizUnknownError;
            return node;
        }
        if (isResponseRoot(node.nodeName()))
            return node;
    }
    return QDomNode();
}

// Children are handled in document order and later ones overwrite earlier results. For example, an
// "errorText" inside a sub-error replaces the one given at top level.
void MsgParser::parseErrorxml(RequestInfoData &info, const QDomNode &root)
{
    forEachChildElement(root, [&info](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("errorCode")) {
            convertStringToEnum(info.errorCode, child.text());
        } else if (tag == QLatin1String("errorText")) {
            info.errorText = child.text();
        } else if (tag == QLatin1String("contactUpdateError")) {
            // The code is set before the sub-walk, so a recognised sub-error element inside
            // contactUpdateError can still replace it.
            info.errorCode = ZazavizContactUpdate;
            parseErrorSubNode(info, child);
        } else if (isSubErrorElement(tag)) {
            parseErrorSubNode(info, child);
        } else if (tag == QLatin1String("extensions")) {
            parseDetailedErrorCode(info, child);
        }
    });
}

void MsgParser::parseErrorSubNode(RequestInfoData &info, const QDomNode &node)
{
    forEachChildElement(node, [&info](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("errorText")) {
            info.errorText = child.text();
        } else if (tag == QLatin1String("extensions")) {
            parseAgeVerification(info, child);
        } else if (const int code = ErrorCodes::fromSubErrorElement(tag)) {
            info.errorCode = code;
            // The sub-error's own "errorCode" names no condition to show.
            if (code != ZazavizSubErrorCode)
                info.errorText = child.text();
        }
    });
}

void MsgParser::parseDetailedErrorCode(RequestInfoData &info, const QDomNode &node)
{
    forEachChildElement(node, [&info](const QDomElement &child, const QString &tag) {
        if (tag != QLatin1String("detailedErrorCode"))
            return;
        // Only a non-zero code replaces errorCode, so an unrecognised detailed code keeps the code
        // that was already set.
        if (const int code = ErrorCodes::fromDetailedErrorCode(child.text()))
            info.errorCode = code;
    });
}

void MsgParser::convertStringToEnum(int &code, const QString &text)
{
    // Unlike the sub-error and detailed-code paths, this overwrites code with whatever
    // fromErrorCodeText returns, whether or not the text is recognised.
    code = ErrorCodes::fromErrorCodeText(text);
}

void MsgParser::parseTokenResponseInfoNode(QString &accountId, TokenInfoData &tokenInfo,
                                           AccountInfoData &accountInfo, TermsInfoData &termsInfo,
                                           const QDomNode &root)
{
    // The three child kinds fill three separate output records. Both spellings of the terms
    // element are accepted, and tags that are absent leave their record untouched.
    forEachChildElement(root, [&](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("tokenInfo"))
            parseTokenInfoNode(tokenInfo, child);
        else if (tag == QLatin1String("userInfo"))
            parseUserInfoNode(accountId, accountInfo, child);
        else if (tag == QLatin1String("termsInfo") || tag == QLatin1String("termsinfo"))
            parseTermsInfoNode(termsInfo, child);
    });
}

void MsgParser::parseTokenInfoNode(TokenInfoData &tokenInfo, const QDomNode &node)
{
    forEachChildElement(node, [&tokenInfo](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("token"))
            tokenInfo.token = child.text();
        else if (tag == QLatin1String("tokenSecret"))
            tokenInfo.tokenSecret = child.text();
        else if (tag == QLatin1String("conditions"))
            parseConditionsNode(tokenInfo, child);
        else if (tag == QLatin1String("authenticationInfo"))
            parseAuthNode(tokenInfo, child);
    });
}

void MsgParser::parseConditionsNode(TokenInfoData &tokenInfo, const QDomNode &node)
{
    forEachChildElement(node, [&tokenInfo](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("ttl"))
            tokenInfo.ttl = child.text().toLong(nullptr, 10);
        else if (tag == QLatin1String("expires"))
            tokenInfo.expires = dateTimeValue(child.text());
    });
}

void MsgParser::parseAuthNode(TokenInfoData &tokenInfo, const QDomNode &node)
{
    forEachChildElement(node, [&tokenInfo](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("time")) {
            // The service's clock is UTC: "2011-03-01T10:20:30.000Z".
            tokenInfo.authenticationTime = UtcTime::parse(child.text(), QLatin1Char('T'),
                                                          QStringLiteral("yyyy-MM-dd"), QStringLiteral("hh:mm:ss.zzzZ"));
        }
    });
}

void MsgParser::parseUserInfoNode(QString &accountId, AccountInfoData &accountInfo, const QDomNode &node)
{
    forEachChildElement(node, [&](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("accountId"))
            accountId = child.text();
        else if (tag == QLatin1String("username"))
            accountInfo.username = child.text();
        else if (tag == QLatin1String("mobile"))
            accountInfo.mobile = child.text();
        else if (tag == QLatin1String("email"))
            accountInfo.email = child.text();
        else if (tag == QLatin1String("emailVerified"))
            accountInfo.emailVerified = booleanValue(child.text());
        else if (tag == QLatin1String("mobileVerified"))
            accountInfo.mobileVerified = booleanValue(child.text());
    });
}

void MsgParser::parseTermsInfoNode(TermsInfoData &termsInfo, const QDomNode &node)
{
    forEachChildElement(node, [&termsInfo](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("hasAcceptedTos"))
            termsInfo.hasAcceptedTos = booleanValue(child.text());
        else if (tag == QLatin1String("hasAcceptedServiceSpecificTos"))
            termsInfo.hasAcceptedServiceSpecificTos = booleanValue(child.text());
        else if (tag == QLatin1String("hasAcceptedPrivacyPolicy"))
            termsInfo.hasAcceptedPrivacyPolicy = booleanValue(child.text());
    });
}

void MsgParser::parseRegistrationResponseInfoNode(QString &accountId, AccountInfoData &accountInfo,
                                                  TokenInfoData &tokenInfo, const QDomNode &root)
{
    // Registration answers carry token and user information like token answers, but no terms
    // block, so termsInfo is not read here.
    forEachChildElement(root, [&](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("tokenInfo"))
            parseTokenInfoNode(tokenInfo, child);
        else if (tag == QLatin1String("userInfo"))
            parseUserInfoNode(accountId, accountInfo, child);
    });
}

void MsgParser::parseCaptchaCreationResponse(QString &captchaId, QString &imageType, QByteArray &imageData,
                                             const QDomNode &root)
{
    forEachChildElement(root, [&](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("captchaId"))
            captchaId = child.text();
        else if (tag == QLatin1String("imageType"))
            imageType = child.text();
        else if (tag == QLatin1String("imageData"))
            imageData = QByteArray::fromBase64(child.text().toLatin1());
    });
}

void MsgParser::parseUserNameSuggestionsResponseNode(QStringList &suggestions, const QDomNode &root)
{
    // The list is cleared first, so it holds only this answer's suggestions, in document order.
    // Entries from every "userNameSuggestions" element are gathered.
    suggestions.clear();
    forEachChildElement(root, [&suggestions](const QDomElement &list, const QString &tag) {
        if (tag != QLatin1String("userNameSuggestions"))
            return;
        forEachChildElement(list, [&suggestions](const QDomElement &entry, const QString &entryTag) {
            if (entryTag == QLatin1String("userNameSuggestion"))
                suggestions.append(entry.text());
        });
    });
}

void MsgParser::parseSecurityQuestionsResponse(QMap<QString, QVariant> &questions, const QDomNode &root)
{
    forEachChildElement(root, [&questions](const QDomElement &question, const QString &tag) {
        if (tag != QLatin1String("securityQuestion"))
            return;
        QString id;
        QString text;
        forEachChildElement(question, [&](const QDomElement &child, const QString &childTag) {
            if (childTag == QLatin1String("securityQuestionId"))
                id = child.text();
            else if (childTag == QLatin1String("securityQuestionText"))
                text = child.text();
        });
        // Each securityQuestion element adds one entry. A missing id or text is inserted as an
        // empty string, and a repeated id keeps the last text, because QMap::insert replaces.
        questions.insert(id, text);
    });
}

void MsgParser::parseSecurityQuestionResponse(SecurityQuestionData &question, const QDomNode &root)
{
    // Tags that are absent leave the corresponding fields of question as they were.
    forEachChildElement(root, [&question](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("passwordQuestionId"))
            question.passwordQuestionId = child.text();
        else if (tag == QLatin1String("passwordQuestionText"))
            question.passwordQuestionText = child.text();
        else if (tag == QLatin1String("username"))
            question.username = child.text();
    });
}

void MsgParser::parseDetectPreAccount(PreAccountInfo &info, const QDomNode &root)
{
    forEachChildElement(root, [&info](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("username"))
            info.username = child.text();
        else if (tag == QLatin1String("preAccountId"))
            info.preAccountId = child.text();
        else if (tag == QLatin1String("mobile"))
            info.mobile = child.text();
        else if (tag == QLatin1String("country"))
            info.country = countryValue(child.text());
    });
}

void MsgParser::parseConsentQueryVariantResponseNode(ConsentQueryVariant &variant, const QDomNode &root)
{
    forEachChildElement(root, [&variant](const QDomElement &child, const QString &tag) {
        // The last consentQueryVariant element wins. Without one, variant keeps the value the
        // caller passed in.
        if (tag == QLatin1String("consentQueryVariant"))
            variant = consentQueryVariantFromText(child.text());
    });
}

void MsgParser::parseServiceQueryResponse(QMap<QString, QVariant> &services, const QDomNode &root)
{
    forEachChildElement(root, [&services](const QDomElement &child, const QString &tag) {
        // Top-level and extension URLs go into one map keyed by their tag name, so a caller reads,
        // for example, services["privacyPolicyUrl"].
        if (tag == QLatin1String("tosUrl") || tag == QLatin1String("serviceUrl")) {
            services.insert(tag, child.text());
        } else if (tag == QLatin1String("extensions")) {
            forEachChildElement(child, [&services](const QDomElement &url, const QString &urlTag) {
                if (urlTag == QLatin1String("serviceSpecificTosUrl") || urlTag == QLatin1String("privacyPolicyUrl"))
                    services.insert(urlTag, url.text());
            });
        }
    });
}

void MsgParser::parseProfileQueryResponseNode(QString &accountId, ProfileInfoData &profile, const QDomNode &root)
{
    forEachChildElement(root, [&](const QDomElement &child, const QString &tag) {
        // The profile is found under "profile" here but under "userProfile" in update answers.
        // Both go through parseProfileNode.
        if (tag == QLatin1String("profile"))
            parseProfileNode(accountId, profile, child);
        else if (tag == QLatin1String("services"))
            parseServicesNode(profile, child);
    });
}

void MsgParser::parseProfileUpdateResponseNode(QString &accountId, ProfileInfoData &profile, const QDomNode &root)
{
    forEachChildElement(root, [&](const QDomElement &child, const QString &tag) {
        if (tag == QLatin1String("userProfile"))
            parseProfileNode(accountId, profile, child);
    });
}

void MsgParser::parseProfileNode(QString &accountId, ProfileInfoData &profile, const QDomNode &node)
{
    // Mobile and email are cleared first, so a profile without them ends up empty in those fields.
    // Every other field keeps its earlier value when its tag is absent.
    profile.setMobilePhoneNumber(QString());
    profile.setEmailAddress(QString());
    forEachChildElement(node, [&](const QDomElement &child, const QString &tag) {
        const QString text = child.text();
        if (tag == QLatin1String("accountId")) {
            accountId = text;
        } else if (tag == QLatin1String("username")) {
            profile.setUserName(text);
        } else if (tag == QLatin1String("mobile")) {
            profile.setMobilePhoneNumber(text);
        } else if (tag == QLatin1String("email")) {
            profile.setEmailAddress(text);
        } else if (tag == QLatin1String("emailVerified")) {
            profile.setEmailVerified(booleanValue(text));
        } else if (tag == QLatin1String("mobileVerified")) {
            profile.setMobilePhoneVerified(booleanValue(text));
        } else if (tag == QLatin1String("passwordQuestion")) {
            // The passwordQuestion element carries the question's id. The question text is not set
            // from profile answers.
            profile.setSecurityQuestionId(text);
        } else if (tag == QLatin1String("language")) {
            // Both the raw text and the QLocale value are stored. ProfileInfoData lets the text
            // take precedence when it is not empty.
            profile.setLanguage(text);
            profile.setLanguage(LocaleUtils::codeToLanguage(text));
        } else if (tag == QLatin1String("country")) {
            profile.setCountry(text);
            // The raw text is kept even when countryValue cannot use it, for example when a text
            // shorter than two characters yields AnyCountry.
            profile.setCountry(countryValue(text));
        } else if (tag == QLatin1String("dateOfBirth")) {
            profile.setDateOfBirth(dateValue(text));
        } else if (tag == QLatin1String("firstName")) {
            profile.setFirstName(text);
        } else if (tag == QLatin1String("lastName")) {
            profile.setLastName(text);
        } else if (tag == QLatin1String("gender")) {
            profile.setGender(genderValue(text));
        }
    });
}

void MsgParser::parseServicesNode(ProfileInfoData &profile, const QDomNode &node)
{
    forEachChildElement(node, [&profile](const QDomElement &child, const QString &tag) {
        // Each service is appended, in document order, to whatever list the profile already holds.
        if (tag == QLatin1String("service"))
            profile.addServiceInfo(child.text());
    });
}

} // namespace ZuaRestHandler
