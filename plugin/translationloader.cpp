#include "plugin/translationloader.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>

#ifndef KEST_TRANSLATIONS_DIR
#define KEST_TRANSLATIONS_DIR "/usr/share/kestauth/translations"
#endif

// The plugin and the tests link the built-in catalogs statically: pull them
// in. (Q_INIT_RESOURCE must be used outside any namespace.)
static void initTranslationResource()
{
    Q_INIT_RESOURCE(kest_translations);
}

namespace KestZuASignOn {

namespace {

// The installed directory comes first so that a packaged update of the
// texts wins; the copy built into the plugin covers a plugin run from its
// build tree.
const QStringList &searchDirectories()
{
    static const QStringList dirs{QStringLiteral(KEST_TRANSLATIONS_DIR), QStringLiteral(":/kestauth/translations")};
    return dirs;
}

bool loadCatalog(QTranslator *translator, const QString &catalog)
{
    const QList<QLocale> locales{QLocale::system(), QLocale(QLocale::English)};
    for (const QLocale &locale : locales) {
        for (const QString &dir : searchDirectories()) {
            if (translator->load(locale, catalog, QStringLiteral("_"), dir))
                return true;
        }
    }
    return false;
}

} // namespace

QStringList installTranslations(QObject *owner, const QStringList &catalogs)
{
    initTranslationResource();
    QStringList installed;
    if (!QCoreApplication::instance())
        return installed;
    for (const QString &catalog : catalogs) {
        auto translator = std::make_unique<QTranslator>();
        if (loadCatalog(translator.get(), catalog) && QCoreApplication::installTranslator(translator.get())) {
            translator.release()->setParent(owner);
            installed << catalog;
        }
    }
    return installed;
}

} // namespace KestZuASignOn
