/*
 * A copyable Qt object carrying three acceptance flags and three texts, held by value in response
 * records. Copying goes through the hand-written constructor and assignment, which take every
 * field but leave the QObject base and its parent untouched.
 */
#pragma once

#include <QObject>
#include <QString>

namespace ZuaRestHandler {

// Which terms the account has accepted. The three texts are not filled by any
// response; they are carried along unchanged.
class TermsInfoData : public QObject
{
    Q_OBJECT

public:
    explicit TermsInfoData(QObject *parent = nullptr) : QObject(parent) {}
    // The base is built first with the given parent, then operator= overwrites all six fields.
    TermsInfoData(const TermsInfoData &other, QObject *parent = nullptr)
        : QObject(parent)
    {
        *this = other;
    }
    TermsInfoData &operator=(const TermsInfoData &other)
    {
        tosText = other.tosText;
        privacyPolicyText = other.privacyPolicyText;
        serviceSpecificTosText = other.serviceSpecificTosText;
        hasAcceptedTos = other.hasAcceptedTos;
        hasAcceptedServiceSpecificTos = other.hasAcceptedServiceSpecificTos;
        hasAcceptedPrivacyPolicy = other.hasAcceptedPrivacyPolicy;
        return *this;
    }

    // True only when all three flags are set, so a default-built object, with every flag false,
    // reads as not accepted.
    bool allAccepted() const { return hasAcceptedTos && hasAcceptedServiceSpecificTos && hasAcceptedPrivacyPolicy; }

    QString tosText;
    QString privacyPolicyText;
    QString serviceSpecificTosText;
    bool hasAcceptedTos = false;
    bool hasAcceptedServiceSpecificTos = false;
    bool hasAcceptedPrivacyPolicy = false;
};

} // namespace ZuaRestHandler
