/*
 * Builds the HTML of the plugin's dialogs from translation ids: an anchor whose target is
 * HTML-escaped, the forgotten-password link, and the terms-update caption and body.
 */
#include "plugin/dialogtext.h"

#include <QCoreApplication>

namespace KestZuASignOn {
namespace DialogText {

namespace {
const QString kBreak = QStringLiteral("<br />");

QString termsLink(const QString &url, const char *textId)
{
    return link(url, qtTrId(textId)) + QLatin1Char(' ');
}
} // namespace

QString link(const QString &target, const QString &text)
{
    // toHtmlEscaped covers the double quote that closes the attribute.
    return QStringLiteral("<a href=\"%1\">%2 </a>").arg(target.toHtmlEscaped(), text);
}

QString forgotPasswordLink(const QString &commandLine)
{
    return link(commandLine, qtTrId("qtn_kest_forgotten_password"));
}

QString termsUpdateMessage(const termsAcceptanceUrls &urls)
{
    // The catalog body comes first, then a blank line, then one line per non-empty URL; with only
    // a privacy URL the text ends in that link, a space and a break.
    QString text = qtTrId("qtn_kest_tos_update_body") + kBreak + kBreak;
    if (!urls.tosUrl.isEmpty())
        text += termsLink(urls.tosUrl, "qtn_kest_tos_link") + kBreak;
    if (!urls.privacyPolicyUrl.isEmpty())
        text += termsLink(urls.privacyPolicyUrl, "qtn_kest_privacy_policy_link") + kBreak;
    // The service-specific link comes last and gets no trailing break.
    if (!urls.serviceSpecificTosUrl.isEmpty())
        text += termsLink(urls.serviceSpecificTosUrl, "qtn_kest_tos_for_yahoo");
    return text;
}

QString termsUpdateCaption()
{
    return qtTrId("qtn_kest_tos_update_title");
}

} // namespace DialogText
} // namespace KestZuASignOn
