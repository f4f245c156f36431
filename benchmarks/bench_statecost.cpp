// CPU time of the plugin per "userId" request with 1 and 1,000 clients in
// memory: a request that changes nothing should not cost in proportion to
// the clients (the stored state is built only when it may have changed).
//   cmake -DKEST_BUILD_BENCHMARKS=ON ... && build/benchmarks/bench_statecost

#include "core/kestauthdataprocessor.h"
#include "core/zuaclientsessiondata.h"
#include "plugin/kestauthplugin.h"

#include <SignOn/SessionData>

#include <QCoreApplication>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace {

void userIdRequests(benchmark::State &state)
{
    KestZuASignOn::KestAuthPlugin plugin;
    auto *core = plugin.findChild<KestZuASignOn::KestAuthDataProcessor *>();
    for (int i = 0; i < state.range(0); ++i) {
        const QString key = QStringLiteral("client-%1").arg(i);
        core->registerNewClient(key, QStringLiteral("secret"), QStringLiteral("kest"), 5);
        KestZuASignOn::ZuaClientSessionData *session = core->getClientData(key);
        session->tokenInfo.token = QStringLiteral("token-%1-0123456789abcdef").arg(i);
        session->tokenInfo.tokenSecret = QStringLiteral("token-secret-0123456789abcdef");
        session->tokenInfo.ttl = 3600;
        session->tokenInfo.expires = QDateTime::currentDateTime().addSecs(3600); // local, as parsed
        session->tokenInfo.authenticationTime = QDateTime::currentDateTimeUtc();
        session->tokenValidUntilMs = QDateTime::currentMSecsSinceEpoch() + 3600000;
    }
    core->updateUserData(QStringLiteral("ACC-1"), ZuaRestHandler::AccountInfoData());
    int stores = 0;
    QObject::connect(&plugin, &AuthPluginInterface::store, [&stores] { ++stores; });
    const SignOn::SessionData request(QVariantMap{{QStringLiteral("ConsumerKey"), QStringLiteral("client-0")},
                                                  {QStringLiteral("ConsumerSecret"), QStringLiteral("secret")}});
    plugin.execProcess(request, QStringLiteral("userId")); // stores the state once
    stores = 0;
    for (auto _ : state)
        plugin.execProcess(request, QStringLiteral("userId"));
    state.counters["stores"] = stores; // none: nothing changed
}

BENCHMARK(userIdRequests)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
