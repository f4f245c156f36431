#pragma once

#include <QString>

// Where the account service lives. The host names the OAuth realm and the XML
// namespace of every request body; the server table gives each environment's
// REST root. Everything else derives from these values, so they live here only.
namespace ZuaRestHandler {
namespace AccountService {

// Production host: OAuth realm "https://<host>" and XML namespace
// "http://<host>/schemas/rest/v1_0".
inline QString host() { return QStringLiteral("account.kest.example"); }
inline QString realm() { return QStringLiteral("https://") + host(); }
inline QString schemaNamespace() { return QStringLiteral("http://") + host() + QStringLiteral("/schemas/rest/v1_0"); }

// REST roots by server index; any index outside the table selects production.
enum ServerIndex {
    TestEnvironmentA = 0,
    TestEnvironmentB = 1,
    Production = 2,
    ProductionStaging = 3,
    TestEnvironmentC = 4,
    LocalEmulator = 5, // test environment D; the local account-service emulator in development builds
};

inline QString serverBaseUrl(int index)
{
    switch (index) {
    case TestEnvironmentA: return QStringLiteral("https://test-a.account.kest.example/rest/1.0/");
    case TestEnvironmentB: return QStringLiteral("https://test-b.account.kest.example/rest/1.0/");
    case ProductionStaging: return QStringLiteral("https://staging.account.kest.example/rest/1.0/");
    case TestEnvironmentC: return QStringLiteral("https://test-c.account.kest.example/rest/1.0/");
#ifndef KEST_NO_LOCAL_TEST_SERVER
    // Development and test builds only (CMake option KEST_LOCAL_TEST_SERVER):
    // a shipped plugin never sends a user's credentials to a local port.
    case LocalEmulator: return QStringLiteral("https://localhost:47443/rest/1.0/");
#else
    case LocalEmulator: return QStringLiteral("https://test-d.account.kest.example/rest/1.0/");
#endif
    default: return QStringLiteral("https://account.kest.example/rest/1.0/");
    }
}

} // namespace AccountService
} // namespace ZuaRestHandler
