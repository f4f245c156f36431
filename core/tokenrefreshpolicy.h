#pragma once

#include <QtGlobal>

namespace KestZuASignOn {
namespace TokenRefreshPolicy {

// All in milliseconds.
constexpr qint64 RefreshMargin = 300000;     // refresh this long before the token runs out
constexpr qint64 MinimumValidity = 180000;   // drop the token rather than refresh with less left
constexpr qint64 RetryDeduction = 60000;     // taken off the remaining validity after a failed refresh...
constexpr double RetryFactor = 0.5;          // ...before halving it
constexpr qint64 ResetValidity = 268435455;  // a session without a scheduled refresh
// QTimer counts in a signed 32-bit millisecond interval (about 24.8 days).
constexpr qint64 LongestTimerInterval = 2147483647;

} // namespace TokenRefreshPolicy
} // namespace KestZuASignOn
