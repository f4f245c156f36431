"""Signing in through an account of the accounts database (libaccounts).

Runs inside scripts/with-account-service and scripts/with-signond. A private
accounts database is set up with ag-tool from the provider and service files
of this source tree (data/accounts), its account linked to a stored identity
of the real signond; kestauth-client --account then reads the identity and
the auth data with libaccounts-qt5 and signs in at the emulator.

    accounts_db_scenario.py PATH/TO/kestauth-client [--installed]

With --installed the provider and service files are those that the
signon-plugin-kestauth package installed, not the source tree's.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

from scenariotools import LOCAL_EMULATOR, control

CLIENT = None
SOURCE_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "accounts")
FILES = {name: os.path.abspath(os.path.join(SOURCE_DATA, name)) for name in ("kest.provider", "kest-signin.service")}
INSTALLED = False
DTDS = "/usr/share/xml/accounts/schema/dtd"
APP = ["ConsumerKey=demo-app", "ConsumerSecret=demo-secret"]
DEMO_USER, DEMO_PASSWORD = "demo@example.com", "demo-password"
SIGN_IN = 2  # "MechanismType" of a sign-in result
TOKEN = 3

# A provider of another framework user, to show that its accounts are refused.
OTHER_PROVIDER = """<?xml version="1.0" encoding="UTF-8"?>
<provider id="other">
  <name>Other</name>
  <template><group name="auth"><setting name="method">password</setting>
  <setting name="mechanism">password</setting></group></template>
</provider>
"""


def ag_tool(*arguments, env=None):
    completed = subprocess.run(["ag-tool", *arguments], capture_output=True, text=True, timeout=60, env=env)
    if completed.returncode != 0 or "Unable to process" in completed.stdout:
        raise AssertionError(f"ag-tool {' '.join(arguments)}: {completed.stdout}{completed.stderr}")
    return completed.stdout


def create_account(provider, name, services=(), **settings):
    """An enabled account with its services enabled; SETTINGS are
    "service/key" or "key" -> typed value (int, uint, bool or str)."""
    before = set(re.findall(r"^(\d+)\s", ag_tool("list-accounts"), re.M))
    ag_tool("create-account", provider, name, "enable")
    (account,) = set(re.findall(r"^(\d+)\s", ag_tool("list-accounts"), re.M)) - before
    for service in services:
        ag_tool("enable-service", account, service)
    for path, value in settings.items():
        service, _, key = path.partition("/") if path.startswith("kest-signin/") else ("", "", path)
        if isinstance(value, bool):
            typed = f"bool:{key}={'true' if value else 'false'}"
        elif isinstance(value, int):
            typed = f"{'uint' if key == 'CredentialsId' else 'int'}:{key}={value}"
        else:
            typed = f"string:{key}={value}"
        ag_tool(*(["update-service", account, service] if service else ["update-account", account]), typed)
    return int(account)


class AccountsDatabase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="kest-accounts-")
        files = os.path.join(cls.dir.name, "files")
        os.mkdir(files)
        for name, path in FILES.items():
            os.symlink(path, os.path.join(files, name))
        with open(os.path.join(files, "other.provider"), "w", encoding="utf-8") as other:
            other.write(OTHER_PROVIDER)
        # libaccounts-glib: the database lives in $ACCOUNTS, the files come
        # from these directories only, none of the system's.
        os.environ.update(ACCOUNTS=cls.dir.name, XDG_CONFIG_HOME=cls.dir.name,
                          AG_PROVIDERS=files, AG_SERVICES=files, AG_SERVICE_TYPES=files, AG_APPLICATIONS=files)

        created = subprocess.run([CLIENT, "create-identity", "--user-name", DEMO_USER],
                                 capture_output=True, text=True, timeout=60, check=True)
        cls.identity = json.loads(created.stdout)["identity"]
        signin = "kest-signin/auth/kestauth/signIn/"
        cls.account = create_account("kest", "Demo", ["kest-signin"], CredentialsId=cls.identity,
                                     **{signin + "ServerUrlValue": LOCAL_EMULATOR})
        # The account's server is wrong; the command line puts it right.
        cls.wrong_server = create_account("kest", "Wrong server", ["kest-signin"], CredentialsId=cls.identity,
                                          **{signin + "ServerUrlValue": 0})
        cls.no_credentials = create_account("kest", "No credentials", ["kest-signin"])
        cls.disabled_service = create_account("kest", "Service off", [], CredentialsId=cls.identity)
        cls.other = create_account("other", "Other", [], CredentialsId=cls.identity)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def client(self, *arguments, env=None):
        return subprocess.run([CLIENT, "process", *arguments], capture_output=True, text=True, timeout=120,
                              env=env)

    def result(self, *arguments):
        completed = self.client(*arguments)
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        return json.loads(completed.stdout)

    def test_01_files_follow_the_frameworks_format(self):
        for name, dtd in (("kest.provider", "accounts-provider.dtd"), ("kest-signin.service", "accounts-service.dtd")):
            with self.subTest(name):
                checked = subprocess.run(["xmllint", "--noout", "--dtdvalid", os.path.join(DTDS, dtd), FILES[name]],
                                         capture_output=True, text=True)
                self.assertEqual(checked.returncode, 0, checked.stderr)
        # What libaccounts itself makes of them, as a client reads them.
        settings = ag_tool("list-settings", str(self.account))
        for line in ("CredentialsId = %d" % self.identity, "auth/method = kestauth", "auth/mechanism = signIn",
                     "auth/kestauth/signIn/ServerUrlValue = %d" % LOCAL_EMULATOR,
                     "auth/kestauth/signIn/KestService = kest"):
            self.assertIn(line, settings)
        if INSTALLED:
            # libaccounts finds the package's files in its own directories.
            system = {k: v for k, v in os.environ.items() if not k.startswith("AG_")}
            self.assertRegex(ag_tool("list-providers", env=system), r"(?m)^kest$")
            self.assertRegex(ag_tool("list-services", env=system), r"(?m)^kest-signin\s+kest-signin$")

    def test_02_sign_in_through_the_account(self):
        # No mechanism, server or identity on the command line: the account
        # gives the identity, "signIn" and server index 5; the stored identity
        # gives the user name.
        first = self.result("--account", str(self.account), *APP, f"Secret={DEMO_PASSWORD}")
        self.assertEqual(first["MechanismType"], SIGN_IN)
        self.assertEqual(first["LoginId"], DEMO_USER)
        tokens = [entry["token"] for entry in control("tokens")]
        self.assertIn(first["Token"], tokens)
        # The daemon now holds the password with the account's identity: a
        # later client sends only its own keys, and shares the plugin process.
        again = self.result("--account", str(self.account), *APP)
        self.assertEqual(again["LoginId"], DEMO_USER)
        token = self.result("--account", str(self.account), "token", *APP)
        self.assertEqual(token["MechanismType"], TOKEN)
        self.assertEqual(token["Token"], again["Token"])
        by_identity = self.result("--identity", str(self.identity), "token", *APP)
        self.assertEqual(by_identity["Token"], again["Token"])

    def test_03_command_line_wins_over_the_account(self):
        signed_in = self.result("--account", str(self.wrong_server), "--service", "kest-signin", "signIn", *APP,
                                f"ServerUrlValue:int={LOCAL_EMULATOR}")
        self.assertEqual(signed_in["MechanismType"], SIGN_IN)

    def test_04_accounts_that_cannot_be_used(self):
        cases = [
            (["--account", "999", *APP], "no account 999 in the accounts database"),
            (["--account", str(self.no_credentials), *APP], "has no credentials"),
            (["--account", str(self.other), *APP], 'belongs to provider "other", not "kest"'),
            (["--account", str(self.disabled_service), *APP], 'service "kest-signin" of account %d is disabled'
             % self.disabled_service),
            (["--account", str(self.account), "--service", "mail", *APP], 'has no service "mail"'),
            (["--account", str(self.account), "--identity", "1", "signIn", *APP], "exclude each other"),
            (["--account", "zero", *APP], "--account needs a positive number"),
            (["--service", "kest-signin", "signIn", *APP], "--service needs --account"),
        ]
        no_database = dict(os.environ, ACCOUNTS=os.path.join(self.dir.name, "missing"))
        for arguments, message, env in [(*case, None) for case in cases] + [
                (["--account", str(self.account), *APP], "cannot open the accounts database", no_database)]:
            with self.subTest(arguments=arguments, env=env and env["ACCOUNTS"]):
                completed = self.client(*arguments, env=env)
                self.assertEqual(completed.returncode, 2, completed.stdout)
                self.assertIn(message, completed.stderr)
                self.assertEqual(completed.stdout, "")


def installed_files():
    listed = subprocess.run(["dpkg-query", "-L", "signon-plugin-kestauth"], capture_output=True, text=True,
                            check=True).stdout.split()
    return {name: next(path for path in listed if path.endswith("/" + name)) for name in FILES}


if __name__ == "__main__":
    CLIENT = sys.argv.pop(1)
    if sys.argv[1:2] == ["--installed"]:
        sys.argv.pop(1)
        FILES, INSTALLED = installed_files(), True
    print("provider and service files:", *FILES.values())
    unittest.main(verbosity=2)
