#pragma once

#include "core/termsacceptanceurls.h"

#include <QString>

namespace KestZuASignOn {

// The rich text of the plugin's dialogs. Link targets come from the service
// or from client keys: they are escaped for HTML, so that a crafted value
// cannot add markup or links of its own.
namespace DialogText {

// "<a href=\"TARGET\">TEXT </a>", the target escaped.
QString link(const QString &target, const QString &text);
// The sign-in dialog's link to the accounts program's forgotten-password page.
QString forgotPasswordLink(const QString &commandLine);
// The terms dialog: the catalog's body, then a link for each terms document
// the service named (the service's own home page is not shown).
QString termsUpdateMessage(const termsAcceptanceUrls &urls);
QString termsUpdateCaption();

} // namespace DialogText

} // namespace KestZuASignOn
