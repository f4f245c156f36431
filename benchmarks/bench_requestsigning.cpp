// What building and signing a request costs, against a bare HMAC-SHA1 and
// against liboauth signing the same request.
//
// Requests are built as the product builds them: device information from the
// platform, the machine's own address list, time stamps from the
// TimeStampManager and signatures keyed as the account session core keys them.

#include "model/profileinfo.h"
#include "platform/deviceinfoutil.h"
#include "rest/accountservice.h"
#include "rest/clientaddressheaders.h"
#include "rest/cryptographicutils.h"
#include "rest/isignatureprovider.h"
#include "rest/profilerequests.h"
#include "rest/timestampmanager.h"
#include "rest/tokenrequests.h"
#include "rest/useragent.h"

#include <QCoreApplication>
#include <QMessageAuthenticationCode>
#include <QNetworkInterface>

#include <benchmark/benchmark.h>
#include <oauth.h>

#include <cstdlib>
#include <memory>

using namespace ZuaRestHandler;

namespace {

const QString kConsumerKey = QStringLiteral("a1b2c3d4e5f6a7b8c9d0");
const QString kConsumerSecret = QStringLiteral("f0e9d8c7b6a5f4e3d2c1");
const QString kToken = QStringLiteral("nnch734d00sl2jdk9a8b7c6d5e4f");
const QString kTokenSecret = QStringLiteral("pfkkdhi9sl3r4s00q1w2e3r4");
const QString kAccountId = QStringLiteral("1234567890abcdef");

QString base() { return AccountService::serverBaseUrl(AccountService::Production); }

// Signs as the session core does: HMAC-SHA1 keyed with the encoded consumer
// secret, "&" and, for token requests, the encoded token secret.
class CoreLikeProvider : public ISignatureProvider
{
public:
    QString getToken(const QString &) override { return kToken; }
    QString createSignature(const QString &, const QString &baseString, bool tokenRequired) override
    {
        lastBase = baseString;
        const QString key = OAuthRequest::urlEncode(kConsumerSecret) + QLatin1Char('&')
            + (tokenRequired ? OAuthRequest::urlEncode(kTokenSecret) : QString());
        return CryptographicUtils::HMACSHA1(baseString, key);
    }
    QString getTimeStamp() override { return TimeStampManager::getTimeStampManager()->timeStamp(); }

    QString lastBase;
};

ProfileInfo &profile()
{
    static ProfileInfo p = [] {
        ProfileInfo info;
        info.setMobilePhoneNumber(QStringLiteral("+358401234567"));
        info.setEmailAddress(QStringLiteral("alice@example.com"));
        info.setFirstName(QStringLiteral("Alice"));
        info.setLastName(QStringLiteral("Example"));
        info.setDateOfBirth(QDate(1980, 2, 29));
        info.setLanguage(QStringLiteral("fi"));
        info.setCountry(QStringLiteral("FI"));
        return ProfileInfo(info, nullptr);
    }();
    return p;
}

std::unique_ptr<OAuthRequest> buildSignIn(CoreLikeProvider &provider)
{
    return std::make_unique<SignInRequest>(provider, QStringLiteral("s3cret pass"),
                                           QStringLiteral("alice@example.com"), kConsumerKey, base());
}

std::unique_ptr<OAuthRequest> buildProfileUpdate(CoreLikeProvider &provider)
{
    return std::make_unique<UpdateProfileRequest>(provider, profile(), kAccountId, kConsumerKey, base());
}

using Builder = std::unique_ptr<OAuthRequest> (*)(CoreLikeProvider &);

// (a) The whole construction: URL, XML body, headers, signature.
void construct(benchmark::State &state, Builder build)
{
    CoreLikeProvider provider;
    for (auto _ : state)
        benchmark::DoNotOptimize(build(provider));
}

// (b) Only the signature step: base string, HMAC-SHA1, Authorization header.
void signatureStep(benchmark::State &state, Builder build)
{
    CoreLikeProvider provider;
    const std::unique_ptr<OAuthRequest> request = build(provider);
    const QString url = request->getRestURL();
    const QString xml = request->createXMLMessage();
    const QString post = QStringLiteral("POST");
    for (auto _ : state)
        benchmark::DoNotOptimize(request->createOAuthHeader(url, xml, post));
}

// (c) A bare HMAC-SHA1 over a base string of the same size.
void bareHmac(benchmark::State &state, Builder build)
{
    CoreLikeProvider provider;
    const std::unique_ptr<OAuthRequest> request = build(provider);
    const QByteArray message = provider.lastBase.toLatin1();
    const QByteArray key = (OAuthRequest::urlEncode(kConsumerSecret) + QLatin1Char('&')
                            + OAuthRequest::urlEncode(kTokenSecret)).toLatin1();
    state.counters["base_bytes"] = message.size();
    for (auto _ : state)
        benchmark::DoNotOptimize(QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1));
}

// (d) liboauth signing the same request: URL, form body, keys and secrets.
void liboauthSign(benchmark::State &state, Builder build)
{
    CoreLikeProvider provider;
    const std::unique_ptr<OAuthRequest> request = build(provider);
    const QByteArray url = (request->getRestURL() + QLatin1Char('?') + request->getHttpBody()).toUtf8();
    const QByteArray key = kConsumerKey.toUtf8();
    const QByteArray secret = kConsumerSecret.toUtf8();
    const QByteArray token = kToken.toUtf8();
    const QByteArray tokenSecret = kTokenSecret.toUtf8();
    const bool withToken = request->isTokenRequired();
    for (auto _ : state) {
        char *postArgs = nullptr;
        char *signedUrl = oauth_sign_url2(url.constData(), &postArgs, OA_HMAC, "POST", key.constData(),
                                          secret.constData(), withToken ? token.constData() : nullptr,
                                          withToken ? tokenSecret.constData() : nullptr);
        benchmark::DoNotOptimize(signedUrl);
        std::free(signedUrl);
        std::free(postArgs);
    }
}

// What construction spends outside the signature: the platform readings.
void userAgent(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UserAgent::headerValue());
}

// The same value read from the device every time, as without the cache.
void userAgentUncached(benchmark::State &state)
{
    for (auto _ : state) {
        UserAgent::clearCache();
        benchmark::DoNotOptimize(UserAgent::headerValue());
    }
}

void localAddresses(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ClientAddressHeaders::localAddresses());
}

// The same list read afresh every time, as without the change watch.
void allAddresses(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QNetworkInterface::allAddresses());
}

void deviceInfoUtil(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<DeviceInfoUtil>());
}

template <typename Registered>
void configure(Registered *b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const struct {
        const char *name;
        Builder build;
    } requests[] = {{"signIn", buildSignIn}, {"profileUpdate", buildProfileUpdate}};
    for (const auto &r : requests) {
        const std::string name = r.name;
        configure(benchmark::RegisterBenchmark(("a_construct/" + name).c_str(), construct, r.build));
        configure(benchmark::RegisterBenchmark(("b_signatureStep/" + name).c_str(), signatureStep, r.build));
        configure(benchmark::RegisterBenchmark(("c_bareHmac/" + name).c_str(), bareHmac, r.build));
        configure(benchmark::RegisterBenchmark(("d_liboauth/" + name).c_str(), liboauthSign, r.build));
    }
    configure(benchmark::RegisterBenchmark("part_userAgent", userAgent));
    configure(benchmark::RegisterBenchmark("part_userAgentUncached", userAgentUncached));
    configure(benchmark::RegisterBenchmark("part_localAddresses", localAddresses));
    configure(benchmark::RegisterBenchmark("part_allAddresses", allAddresses));
    configure(benchmark::RegisterBenchmark("part_deviceInfoUtil", deviceInfoUtil));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
