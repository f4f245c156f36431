/*
 * A fixed table maps each kestauth-client command name to its help text, so that "COMMAND --help"
 * can show it. helpCommands() returns the table's names in table order. commandHelp() looks up one
 * name and appends a shared note on --timeout. It returns an empty string for a name that is not
 * in the table, and main() takes that as the cue to show the general help instead.
 */
#include "commandhelp.h"

namespace {

// One help entry. Both pointers refer to string literals with static storage, so entries need no
// ownership or cleanup.
struct Entry
{
    // The command name exactly as typed on the command line. It is matched case-sensitively.
    const char *name;
    // The text as UTF-8. It ends with a newline so that the appended --timeout note starts on a
    // line of its own.
    const char *text;
};

// The order of the entries here is the order helpCommands() reports. The --timeout note is added
// by commandHelp(), so it is not repeated in each entry.
const Entry kEntries[] = {
    {"methods",
     "Usage: kestauth-client methods\n"
     "\n"
     "Lists the authentication methods of the SSO daemon as JSON, for example\n"
     "{\"methods\":[\"kestauth\",\"password\"]}. \"kestauth\" is there when the daemon\n"
     "finds libkestauthplugin.so in its plugin directory.\n"},
    {"mechanisms",
     "Usage: kestauth-client mechanisms [--method METHOD]\n"
     "\n"
     "Lists the mechanisms the plugin advertises, in its own order, as JSON:\n"
     "{\"mechanisms\":[\"initialise\",\"signIn\",...]}.\n"
     "\n"
     "Options:\n"
     "  --method METHOD   the authentication method (default: kestauth)\n"},
    {"create-identity",
     "Usage: kestauth-client create-identity [--user-name NAME] [--allow MECHANISM]...\n"
     "                                       [--method METHOD]\n"
     "\n"
     "Stores an identity for the method in the daemon and prints its id:\n"
     "{\"identity\":7}. Every client application of the account uses this one\n"
     "identity, and with it one plugin process, which keeps the signed-in user and\n"
     "the clients' tokens.\n"
     "\n"
     "Options:\n"
     "  --user-name NAME     the account's login name\n"
     "  --allow MECHANISM    allow only this mechanism (repeatable); by default every\n"
     "                       mechanism, the private ones included, is allowed\n"
     "  --method METHOD      the authentication method (default: kestauth)\n"
     "\n"
     "Example:\n"
     "  kestauth-client create-identity --user-name demo@example.com\n"},
    {"process",
     "Usage: kestauth-client process [--identity ID] [--method METHOD] [--repeat N]\n"
     "                               MECHANISM [KEY=VALUE | KEY:TYPE=VALUE]...\n"
     "       kestauth-client process --account ID [--service NAME] [--method METHOD]\n"
     "                               [MECHANISM] [KEY=VALUE | KEY:TYPE=VALUE]...\n"
     "\n"
     "Sends one request (MECHANISM with the given session data) through the daemon\n"
     "and prints the result dictionary as one JSON object. An error prints\n"
     "{\"error\":{\"code\":N,\"message\":...}} and exits with status 1.\n"
     "\n"
     "With --account the request goes the way a client application of the\n"
     "accounts database sends it: the account's stored identity (\"CredentialsId\"),\n"
     "and its service's auth data: method, mechanism and session data (for a Kest\n"
     "account \"kestauth\", \"signIn\" and \"ServerUrlValue\"). A mechanism, --method\n"
     "or session data given on the command line win over the account's.\n"
     "\n"
     "KEY=VALUE is a string; KEY:TYPE=VALUE has TYPE one of string, int, int64,\n"
     "bool (true/false) and bytes (Base64).\n"
     "\n"
     "Options:\n"
     "  --identity ID     the stored identity (default 0: a session and plugin\n"
     "                    process of its own, shared with nobody)\n"
     "  --account ID      the account of the accounts database (provider \"kest\");\n"
     "                    exit status 2 when it is unknown, disabled, of another\n"
     "                    provider or not linked to a stored identity\n"
     "  --service NAME    with --account: the service whose auth data to use\n"
     "                    (default: the account's only service, kest-signin)\n"
     "  --method METHOD   the authentication method (default: kestauth)\n"
     "  --repeat N        send the request N times on one session and print the\n"
     "                    round-trip times to standard error\n"
     "  --registration FIELDS\n"
     "                    add \"RegistrationData\", the registration record, built\n"
     "                    from comma-separated fields: user, captcha, password,\n"
     "                    mobile, email, question, answer, birth (YYYY-MM-DD),\n"
     "                    first-name, last-name, country, gender (male/female),\n"
     "                    language, mobile-marketing, email-marketing (true/false),\n"
     "                    captcha-id, service-tag; write a comma in a value as \\,\n"
     "\n"
     "Examples:\n"
     "  kestauth-client process --identity 7 signIn ConsumerKey=demo-app \\\n"
     "      ConsumerSecret=demo-secret ServerUrlValue:int=5 \\\n"
     "      UserName=demo@example.com Secret=demo-password\n"
     "  kestauth-client process --identity 7 token ConsumerKey=demo-app\n"
     "  kestauth-client process --account 1 ConsumerKey=demo-app ConsumerSecret=demo-secret\n"
     "  kestauth-client process --identity 7 --repeat 100 userId ConsumerKey=demo-app\n"
     "  kestauth-client process --identity 8 privateMechanism_registerAccount \\\n"
     "      ConsumerKey=demo-app ConsumerSecret=demo-secret ServerUrlValue:int=5 \\\n"
     "      --registration user=jdoe,email=jdoe@example.com,password=pw,captcha=ab3d,captcha-id=ID\n"},
};

} // namespace

// Builds the list fresh on every call from the static table. For example, the current table yields
// methods, mechanisms, create-identity, process.
QStringList helpCommands()
{
    QStringList names;
    for (const Entry &entry : kEntries)
        names << QLatin1String(entry.name);
    return names;
}

// Walks the table linearly; with four entries, a map would buy nothing.
QString commandHelp(const QString &command)
{
    for (const Entry &entry : kEntries) {
        // Compares the QString against a Latin-1 view of the name without allocating. So "Process"
        // or "process " finds nothing.
        if (command == QLatin1String(entry.name))
            return QString::fromUtf8(entry.text)
                + QStringLiteral("\nEvery command also takes --timeout MS (give up after MS milliseconds, "
                                 "exit status 3).\n");
    }
    // Empty means unknown. Callers test isEmpty() rather than comparing against a sentinel text.
    return QString();
}
