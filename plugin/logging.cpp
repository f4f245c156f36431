/*
 * Defines the plugin's log category, with info, warning and critical messages on by default.
 */
#include "plugin/logging.h"

Q_LOGGING_CATEGORY(lcPlugin, "kestauth.plugin", QtInfoMsg)
