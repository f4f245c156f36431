#include "plugin/kestauthplugin.h"

// The daemon may call this more than once; it always gets the same plugin,
// which lives until the process ends.
extern "C" Q_DECL_EXPORT AuthPluginInterface *auth_plugin_instance()
{
    static KestZuASignOn::KestAuthPlugin *instance = nullptr;
    if (!instance)
        instance = new KestZuASignOn::KestAuthPlugin;
    return instance;
}
