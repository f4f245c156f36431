// The state kept in the daemon's store: written with store() after every
// change, taken back by a plugin process that starts with empty memory.
// docs/state.md tells the format, the budget and the trust rules.

#include "core/kestauthdataprocessor.h"
#include "core/storedstate.h"
#include "plugin/kestauthplugin.h"
#include "plugin/kestauthpluginprivatedata.h"
#include "plugin/kestauthsessiondata.h"
#include "plugin/logging.h"

namespace KestZuASignOn {

namespace {
const QString kStateKey = QStringLiteral("KestAuthState");
// The daemon merges the stored state into every request of the identity, and
// its pipe to the plugin process fails on requests of a few kilobytes: the
// stored state stays below this many bytes (docs/state.md).
constexpr int kStateBudgetBytes = 1500;

// The stored state a request brings, when it is one this plugin can take.
std::optional<StoredState> storedStateOf(const SignOn::SessionData &inData)
{
    const QVariant value = inData.getProperty(kStateKey);
    if (!value.isValid())
        return std::nullopt;
    std::optional<StoredState> state;
    // Larger than the plugin ever writes: a client's; kept at that size it
    // would bring every request close to the daemon's pipe limit.
    if (value.userType() == QMetaType::QByteArray && value.toByteArray().size() <= kStateBudgetBytes)
        state = StoredState::decode(value.toByteArray());
    if (!state)
        qCWarning(lcPlugin) << "Stored state of another version, damaged or too large: ignored";
    return state;
}
} // namespace

void KestAuthPlugin::takeStoredState(const SignOn::SessionData &inData, const std::optional<QString> &proxyUrl)
{
    // Once memory holds anything it is the truth: a stored state a later
    // request brings (a client may send any) is ignored.
    if (!storedStateSettled && dataProcessor->holdsState())
        storedStateSettled = true;
    if (!storedStateSettled) {
        if (const std::optional<StoredState> state = storedStateOf(inData)) {
            storedStateSettled = true;
            dataProcessor->adoptStoredState(*state);
            storedContent = state->content();
            if (manualLoginTime == 0)
                manualLoginTime = inData.data<KestAuthPluginPrivateData>().ManualLoginTimeInSecondsSinceEpoch();
            storedManualLoginTime = manualLoginTime;
        }
    }
    const auto request = inData.data<KestAuthSessionData>();
    dataProcessor->restoreClient(request.ConsumerKey(), request.ConsumerSecret(), proxyUrl);
}

void KestAuthPlugin::persistState()
{
    // Building the state costs in proportion to the clients in memory; the
    // core's revision tells in constant time that nothing stored changed.
    const quint64 revision = dataProcessor->storedStateRevision();
    if (revision == storedRevision && !coreReportedChange && manualLoginTime == storedManualLoginTime) {
        // Debug builds (the sanitizer runs of the tests) check that no change
        // of stored content passed the revision by.
        Q_ASSERT_X(dataProcessor->storedState().content() == storedContent, "persistState",
                   "stored content changed without a new revision");
        return;
    }
    storedRevision = revision;
    coreReportedChange = false;
    const StoredState state = dataProcessor->storedState();
    const QByteArray content = state.content();
    if (content == storedContent && manualLoginTime == storedManualLoginTime)
        return;
    int leftOut = 0;
    KestAuthPluginPrivateData stored;
    stored.setManualLoginTimeInSecondsSinceEpoch(manualLoginTime);
    stored.setKestAuthState(state.encode(kStateBudgetBytes, &leftOut));
    if (leftOut) {
        qCWarning(lcPlugin).noquote()
            << QStringLiteral("Stored state over its budget: %1 least recently used clients left out").arg(leftOut);
    }
    storedContent = content;
    storedManualLoginTime = manualLoginTime;
    emit store(stored);
}

void KestAuthPlugin::onAnswered()
{
    persistState();
    answering = false;
}

void KestAuthPlugin::onCoreStateChanged()
{
    coreReportedChange = true;
    // During a request its answer stores the state, once.
    if (!answering)
        persistState();
}

KestAuthSessionData KestAuthPlugin::echoOf(const SignOn::SessionData &inData)
{
    QVariantMap map = inData.toMap();
    map.remove(kStateKey);
    return SignOn::SessionData(map).data<KestAuthSessionData>();
}

} // namespace KestZuASignOn
