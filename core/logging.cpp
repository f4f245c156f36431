/*
 * Defines the core logging category, on by default from info messages upward.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(lcCore, "kestauth.core", QtInfoMsg)
