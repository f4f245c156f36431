#pragma once

namespace KestZuASignOn {

// The daemon discards the plugin process's standard error, so log lines are
// sent to syslog (the journal on most systems) and, for tests and debugging,
// appended to the file named by KESTAUTH_LOG_FILE when that is set.
// Installed once per process; later calls do nothing.
void installLogSink();

} // namespace KestZuASignOn
