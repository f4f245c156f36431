// kestauth-client: talks to the "kestauth" plugin through the SSO daemon, as
// a client application would. See --help.

#include "accountauth.h"
#include "commandhelp.h"
#include "registrationrecord.h"
#include "typedvalue.h"

#include <SignOn/AuthService>
#include <SignOn/AuthSession>
#include <SignOn/Error>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>
#include <SignOn/SessionData>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Used both as the --method option's default and in the help texts. The account path replaces it
// only when --method was not set explicitly.
const QString kDefaultMethod = QStringLiteral("kestauth");

// Exit statuses of the program. fail() always yields Usage, the TimedOut path yields TimedOut, and
// the signal handlers yield Success or Failed through QCoreApplication::exit().
enum ExitCode { Success = 0, Failed = 1, Usage = 2, TimedOut = 3 };

// Writes the object as one compact line and flushes at once. The flush makes the output reach a
// pipe before a following QCoreApplication::exit() ends the event loop.
void printJson(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Prints an error in the same one-line JSON shape as results. The numeric code is
// SignOn::Error::type().
void printError(const SignOn::Error &error)
{
    printJson({{QStringLiteral("error"),
                QJsonObject{{QStringLiteral("code"), error.type()}, {QStringLiteral("message"), error.message()}}}});
}

// Round-trip times of a repeated request, in milliseconds, on standard error.
void printTimings(QVector<double> times)
{
    // The vector is taken by value, so sorting here leaves the caller's copy unchanged. The vector
    // must not be empty, because first() and last() need an element; the only caller passes at
    // least two times.
    std::sort(times.begin(), times.end());
    // A nearest-rank quantile on the sorted times. With 10 runs, the median is index
    // int(0.5*10)=5, the sixth smallest, and p90 is index 9, the largest. With 100 runs, p90 is
    // index 90. qMin keeps the index below size().
    const auto at = [&](double q) { return times.at(qMin(times.size() - 1, int(q * times.size()))); };
    const QJsonObject timing{{QStringLiteral("runs"), times.size()},
                             {QStringLiteral("min_ms"), times.first()},
                             {QStringLiteral("median_ms"), at(0.5)},
                             {QStringLiteral("p90_ms"), at(0.9)},
                             {QStringLiteral("max_ms"), times.last()}};
    std::fputs(QJsonDocument(QJsonObject{{QStringLiteral("timing"), timing}}).toJson(QJsonDocument::Compact).constData(),
               stderr);
    std::fputc('\n', stderr);
}

// Copies a string list into a JSON array of strings, keeping its order.
QJsonArray toJsonArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &item : list)
        array.append(item);
    return array;
}

// Reports a command-line or setup error on standard error and returns Usage, so that a caller can
// write "return fail(...)" straight from main().
int fail(const QString &message)
{
    QTextStream(stderr) << "kestauth-client: " << message << '\n';
    return Usage;
}

} // namespace

// Each command connects its result and error signals to lambdas that call
// QCoreApplication::exit(), then starts one asynchronous request and enters app.exec(). The exit
// code passed to exit() becomes the process status. A command that fails its checks returns before
// the event loop starts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestauth-client"));
    // libsignon-qt5 passes these through queued calls of its own; registering
    // them before anything starts avoids a race on first use.
    qRegisterMetaType<SignOn::SessionData>("SignOn::SessionData");
    qRegisterMetaType<SignOn::Error>("SignOn::Error");
    qRegisterMetaType<SignOn::AuthSession::AuthSessionState>("SignOn::AuthSession::AuthSessionState");
    // Registers the same type a second time under the unqualified spelling, so that a queued
    // argument named either way finds a registered type.
    qRegisterMetaType<SignOn::AuthSession::AuthSessionState>("AuthSession::AuthSessionState");
    qRegisterMetaType<SignOn::IdentityInfo>("SignOn::IdentityInfo");

    // Commands are positional arguments: args.first() is the command, and for process the
    // remaining ones are the mechanism and the request arguments.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Talks to the kestauth plugin through the SSO daemon.\n\n"
        "Commands:\n"
        "  methods                         list the daemon's authentication methods\n"
        "  mechanisms                      list the plugin's advertised mechanisms\n"
        "  create-identity                 store an identity for the kestauth method; prints its id\n"
        "  process MECHANISM [ARG...]      send a request and print the result as JSON\n\n"
        "process --account ID sends it with the stored identity and the auth data of an\n"
        "account of the accounts database (libaccounts); MECHANISM may then be left out.\n"
        "Request arguments are key=value (a string) or key:TYPE=value with TYPE one of\n"
        "string, int, int64, bool (true/false), bytes (Base64). A result prints as one\n"
        "JSON object; an error prints {\"error\":{\"code\":N,...}} and exits with status 1.\n"
        "kestauth-client COMMAND --help tells more about a command; man kestauth-client\n"
        "has examples."));
    // Kept so that --help can be tested below. Because --help is tested after parse() rather than
    // through process(), "COMMAND --help" can print the per-command text.
    const QCommandLineOption helpOption = parser.addHelpOption();
    // The default of "0" means value() returns "0" when the option is absent. The account path
    // therefore uses isSet() to detect an explicit --identity.
    QCommandLineOption identityOption(QStringLiteral("identity"),
        QStringLiteral("Use the stored identity ID (0: a session of its own, not shared)."), QStringLiteral("ID"), QStringLiteral("0"));
    QCommandLineOption accountOption(QStringLiteral("account"),
        QStringLiteral("process: use account ID of the accounts database: its stored identity, method, "
                       "mechanism and auth data (arguments given here win)."), QStringLiteral("ID"));
    QCommandLineOption serviceOption(QStringLiteral("service"),
        QStringLiteral("process --account: the account's service whose auth data to use (default: its only one)."),
        QStringLiteral("NAME"));
    QCommandLineOption userNameOption(QStringLiteral("user-name"),
        QStringLiteral("create-identity: the account's login name."), QStringLiteral("NAME"));
    // A repeatable option: values() returns every occurrence in order, and create-identity passes
    // that list as the allowed mechanisms.
    QCommandLineOption allowOption(QStringLiteral("allow"),
        QStringLiteral("create-identity: allow only this mechanism (repeatable; default: all)."), QStringLiteral("MECHANISM"));
    QCommandLineOption methodOption(QStringLiteral("method"),
        QStringLiteral("The authentication method (default: kestauth)."), QStringLiteral("METHOD"), kDefaultMethod);
    QCommandLineOption repeatOption(QStringLiteral("repeat"),
        QStringLiteral("process: send the request N times in one session and print the round-trip times "
                       "to standard error."), QStringLiteral("N"), QStringLiteral("1"));
    // A default of 90000 ms applies when --timeout is absent. The value is checked to be positive
    // before the timer starts.
    QCommandLineOption timeoutOption(QStringLiteral("timeout"),
        QStringLiteral("Give up after MS milliseconds (exit status 3)."), QStringLiteral("MS"), QStringLiteral("90000"));
    QCommandLineOption registrationOption(QStringLiteral("registration"),
        QStringLiteral("process: add \"RegistrationData\", the registration record built from FIELDS "
                       "(user=...,email=...,password=...,captcha=...; see process --help)."), QStringLiteral("FIELDS"));
    parser.addOptions({identityOption, accountOption, serviceOption, userNameOption, allowOption, methodOption,
                       repeatOption, timeoutOption, registrationOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("methods, mechanisms, create-identity or process"));
    // parse() rather than process(): parse errors go through fail() with exit status 2, and help
    // stays under this program's control.
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText());
    const QStringList args = parser.positionalArguments();
    // With "COMMAND --help", the table text is printed. With no command or an unknown one,
    // showHelp() prints the general help and exits the process with Success, so the fputs below
    // runs only for a known command.
    if (parser.isSet(helpOption)) {
        const QString help = args.isEmpty() ? QString() : commandHelp(args.first());
        if (help.isEmpty())
            parser.showHelp(Success);
        std::fputs(help.toUtf8().constData(), stdout);
        return Success;
    }

    if (args.isEmpty())
        return fail(QStringLiteral("no command given (see --help)"));
    const QString command = args.first();
    QString method = parser.value(methodOption);

    // ok is reused by every later toInt/toUInt check in main().
    bool ok = false;
    const int timeout = parser.value(timeoutOption).toInt(&ok);
    if (!ok || timeout <= 0)
        return fail(QStringLiteral("--timeout needs a positive number"));
    // Starts counting before any request is sent and covers the whole event loop. The timer is
    // parented to app, so it fires only while app.exec() runs; an early return from fail() never
    // reaches it.
    QTimer::singleShot(timeout, &app, [] {
        QTextStream(stderr) << "kestauth-client: no answer in time\n";
        QCoreApplication::exit(TimedOut);
    });

    SignOn::AuthService service;
    // Connected for every command, but only methods and mechanisms make AuthService requests that
    // can emit it.
    QObject::connect(&service, &SignOn::AuthService::error, &app, [](const SignOn::Error &error) {
        printError(error);
        QCoreApplication::exit(Failed);
    });

    // methodsAvailable delivers the daemon's method list; it is printed as {"methods":[...]}.
    if (command == QLatin1String("methods")) {
        QObject::connect(&service, &SignOn::AuthService::methodsAvailable, &app, [](const QStringList &methods) {
            printJson({{QStringLiteral("methods"), toJsonArray(methods)}});
            QCoreApplication::exit(Success);
        });
        service.queryMethods();
        return app.exec();
    }

    // The first argument of mechanismsAvailable, the method name, is ignored; the list keeps the
    // order the plugin reports.
    if (command == QLatin1String("mechanisms")) {
        QObject::connect(&service, &SignOn::AuthService::mechanismsAvailable, &app,
                         [](const QString &, const QStringList &mechanisms) {
                             printJson({{QStringLiteral("mechanisms"), toJsonArray(mechanisms)}});
                             QCoreApplication::exit(Success);
                         });
        service.queryMechanisms(method);
        return app.exec();
    }

    // Creates a new identity and stores it in the daemon. The printed id is what --identity later
    // takes.
    if (command == QLatin1String("create-identity")) {
        SignOn::IdentityInfo info;
        info.setCaption(QStringLiteral("kestauth account"));
        info.setUserName(parser.value(userNameOption));
        // An empty list allows every mechanism, the private ones included.
        info.setMethod(method, parser.values(allowOption));
        // Every client application of the account shares this identity, and
        // with it one plugin process.
        info.setAccessControlList(QStringList{QStringLiteral("*")});
        // Parented to app, so it lives until the program ends and needs no explicit delete.
        SignOn::Identity *identity = SignOn::Identity::newIdentity(info, &app);
        // The stored id is widened to qint64 so that the whole quint32 range fits a JSON number.
        QObject::connect(identity, &SignOn::Identity::credentialsStored, &app, [](quint32 id) {
            printJson({{QStringLiteral("identity"), qint64(id)}});
            QCoreApplication::exit(Success);
        });
        QObject::connect(identity, &SignOn::Identity::error, &app, [](const SignOn::Error &error) {
            printError(error);
            QCoreApplication::exit(Failed);
        });
        identity->storeCredentials();
        return app.exec();
    }

    if (command == QLatin1String("process")) {
        // With --account the mechanism may be left to the account; a mechanism
        // name never holds "=", a request argument always does.
        const bool mechanismGiven = args.size() >= 2 && !args.at(1).contains(QLatin1Char('='));
        // Exactly one source of identity is allowed: an account or --identity. Without an account,
        // a mechanism is mandatory; with one, the account may supply it.
        const bool useAccount = parser.isSet(accountOption);
        if (!mechanismGiven && !useAccount)
            return fail(QStringLiteral("process needs a mechanism"));
        if (parser.isSet(serviceOption) && !useAccount)
            return fail(QStringLiteral("--service needs --account"));
        // Assembly order sets precedence. Account parameters come first, command-line KEY=VALUE
        // entries overwrite any same key, and RegistrationData is inserted last.
        QVariantMap request;
        QString mechanism = mechanismGiven ? args.at(1) : QString();
        quint32 identityId = 0;
        if (useAccount) {
            // isSet() is true only for an explicit --identity, so the option's default of 0 does
            // not trip this check.
            if (parser.isSet(identityOption))
                return fail(QStringLiteral("--account and --identity exclude each other"));
            // Zero is rejected as well as non-numbers, since no account id of 0 is looked up.
            const quint32 accountId = parser.value(accountOption).toUInt(&ok);
            if (!ok || accountId == 0)
                return fail(QStringLiteral("--account needs a positive number"));
            AccountAuth auth;
            QString error;
            // Fills auth with the account's identity id, method, mechanism and parameters; on
            // failure it fills error, which goes out with exit status 2.
            if (!readAccountAuth(accountId, parser.value(serviceOption), auth, error))
                return fail(error);
            identityId = auth.credentialsId;
            request = auth.parameters;
            // An explicit --method wins, even when it names the default. An empty method from the
            // account keeps kDefaultMethod.
            if (!parser.isSet(methodOption) && !auth.method.isEmpty())
                method = auth.method;
            if (mechanism.isEmpty())
                mechanism = auth.mechanism;
            if (mechanism.isEmpty())
                return fail(QStringLiteral("account %1 names no mechanism: give one").arg(accountId));
        } else {
            // Here 0 is allowed: it selects a fresh, unstored identity below.
            identityId = parser.value(identityOption).toUInt(&ok);
            if (!ok)
                return fail(QStringLiteral("--identity needs a number"));
        }
        // args[0] is the command, and args[1] is skipped only when it was taken as the mechanism.
        // For example, "process --account 1 Key=v" parses "Key=v" from index 1.
        for (const QString &argument : args.mid(mechanismGiven ? 2 : 1)) {
            TypedArgument typed;
            QString error;
            if (!parseTypedArgument(argument, typed, error))
                return fail(error);
            // insert() replaces an existing key, so a later duplicate argument, or one repeating
            // an account parameter, wins.
            request.insert(typed.key, typed.value);
        }
        if (parser.isSet(registrationOption)) {
            QByteArray record;
            QString error;
            if (!buildRegistrationRecord(parser.value(registrationOption), record, error))
                return fail(error);
            request.insert(QStringLiteral("RegistrationData"), record);
        }
        // A non-zero id opens the stored identity; 0 builds one from an empty IdentityInfo that is
        // never stored. The unique_ptr owns either one until main() returns.
        std::unique_ptr<SignOn::Identity> identity(identityId
                                                       ? SignOn::Identity::existingIdentity(identityId)
                                                       : SignOn::Identity::newIdentity(SignOn::IdentityInfo()));
        if (!identity)
            return fail(QStringLiteral("cannot reach identity %1").arg(identityId));
        // AuthSessionP is a guarded pointer, so a null value means no session object came back.
        SignOn::AuthSessionP session = identity->createSession(method);
        if (!session)
            return fail(QStringLiteral("cannot create a session for method %1").arg(method));
        // Checked only after the session exists, so a bad --repeat is still reported with exit
        // status 2 before anything is sent.
        const int repeat = parser.value(repeatOption).toInt(&ok);
        if (!ok || repeat < 1)
            return fail(QStringLiteral("--repeat needs a positive number"));
        QVector<double> roundTrips;
        QElapsedTimer clock;
        // Restarts the clock on every send, so each round trip is timed on its own. The same
        // request map and mechanism are reused on the one session.
        auto send = [&] {
            clock.start();
            session->process(SignOn::SessionData(request), mechanism);
        };
        // Declared last, so it goes first: no handler runs while the session and
        // what the handlers use are being torn down.
        QObject handlers;
        QObject::connect(session.data(), &SignOn::AuthSession::response, &handlers, [&](const SignOn::SessionData &data) {
            // Converts nanoseconds to milliseconds with fractions: 2500000 ns becomes 2.5 ms.
            roundTrips << clock.nsecsElapsed() / 1e6;
            // Until repeat responses have come in, each response triggers the next send. Only the
            // last response's data is printed.
            if (roundTrips.size() < repeat)
                return send();
            // Each value goes through toJson(), so byte arrays, date-times, string lists and
            // nested maps get their JSON forms.
            const QVariantMap map = data.toMap();
            QJsonObject result;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                result.insert(it.key(), toJson(it.value()));
            printJson(result);
            if (repeat > 1)
                printTimings(roundTrips);
            QCoreApplication::exit(Success);
        });
        // Any session error ends the run with Failed, even partway through a --repeat series; no
        // timings are printed then.
        QObject::connect(session.data(), &SignOn::AuthSession::error, &handlers, [](const SignOn::Error &error) {
            printError(error);
            QCoreApplication::exit(Failed);
        });
        // The first send happens before exec(); the response arrives through the event loop.
        send();
        return app.exec();
    }

    // Reached for any command name that none of the branches above matched.
    return fail(QStringLiteral("unknown command \"%1\" (see --help)").arg(command));
}
