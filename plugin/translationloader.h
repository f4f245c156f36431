#pragma once

#include <QObject>
#include <QStringList>

namespace KestZuASignOn {

// Installs the message catalogs that resolve the plugin's qtTrId() ids, for
// the system locale with English as the fallback. Catalogs that are not on
// the system are skipped quietly. Returns the catalogs that were installed.
// The translators are children of `owner` and are removed with it.
QStringList installTranslations(QObject *owner, const QStringList &catalogs);

} // namespace KestZuASignOn
