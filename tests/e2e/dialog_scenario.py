"""The sign-in dialog and the terms-of-service dialog through the real signond.

Runs inside scripts/with-account-service and scripts/with-signond. The
dialogs go through the daemon to our own dialog service
(tools/signon-ui/fake-signon-ui), which records what it was shown and answers
as each test tells it. Every request is a separate kestauth-client process.

    dialog_scenario.py PATH/TO/kestauth-client
"""

import html
import json
import os
import re
import subprocess
import sys
import time
import unittest

import dbus

from scenariotools import LOCAL_EMULATOR, LOG_FILE, Answer, control, counter, typed

CLIENT = None
HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_UI = os.path.join(HERE, "..", "..", "tools", "signon-ui", "fake-signon-ui")

DEMO = {"UserName": "demo@example.com", "Secret": "demo-password"}
PENDING = {"UserName": "pending@example.com", "Secret": "pending-password"}  # de, DE
AGAIN = {"UserName": "again@example.com", "Secret": "again-password"}  # fr, CA; pending after one acceptance


def terms_links(service="kest", lang="de", country="DE"):
    """The documents the emulator names for a country and language, in the
    order the terms dialog shows them."""
    templates = control("services")[service]
    values = {"{service}": service, "{lang}": lang, "{country}": country, "{format}": "html"}

    def fill(template):
        for key, value in values.items():
            template = template.replace(key, value)
        return template
    return [fill(templates[name]) for name in ("tosUrl", "privacyPolicyUrl", "serviceSpecificTosUrl")
            if templates.get(name)]
APP = {"ConsumerKey": "demo-app", "ConsumerSecret": "demo-secret"}


def log_text():
    with open(LOG_FILE, encoding="utf-8", errors="replace") as log:
        return log.read()


class DialogService:
    """Our dialog service, on the daemon's bus, as a child process."""

    def __init__(self):
        self.process = None

    def start(self):
        self.process = subprocess.Popen(["/usr/bin/python3", FAKE_UI, "serve", "--default", "cancel"],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()  # printed once the bus name is owned
        assert line.strip() == "ready", line
        self.control = dbus.Interface(dbus.SessionBus().get_object("com.nokia.singlesignonui", "/Control"),
                                      "org.kest.FakeSignonUi")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(timeout=10)
            self.process = None
        # The bus lets the name go when it sees the connection closed: wait
        # for that, so the next dialog surely finds no service.
        bus = dbus.SessionBus()
        for _ in range(1000):
            if not bus.name_has_owner("com.nokia.singlesignonui"):
                return
            time.sleep(0.01)
        raise AssertionError("the dialog service's name is still owned")

    def answer(self, action, **fields):
        self.control.Queue(json.dumps(dict(fields, action=action)))

    def dialogs(self):
        return [d["parameters"] for d in json.loads(self.control.Dialogs()) if d["method"] == "queryDialog"]

    def reset(self):
        self.control.Reset()


class Scenario(unittest.TestCase):
    ui = DialogService()

    @classmethod
    def setUpClass(cls):
        control("reset", {})
        cls.ui.start()
        cls.identities = {}

    @classmethod
    def tearDownClass(cls):
        cls.ui.stop()

    def setUp(self):
        if self.ui.process:
            self.ui.reset()

    def identity(self, user_name):
        """One stored identity per account, as a handset keeps it."""
        if user_name not in self.identities:
            created = subprocess.run([CLIENT, "create-identity", "--user-name", user_name],
                                     capture_output=True, text=True, timeout=60, check=True)
            self.identities[user_name] = json.loads(created.stdout)["identity"]
        return self.identities[user_name]

    def process(self, mechanism, user=DEMO["UserName"], **keys):
        request = dict(APP, **keys)
        arguments = [typed(k, v) for k, v in request.items() if v is not None]
        completed = subprocess.run([CLIENT, "process", "--identity", str(self.identity(user)), mechanism, *arguments],
                                   capture_output=True, text=True, timeout=120)
        self.assertIn(completed.returncode, (0, 1), completed.stderr)
        return Answer(completed.returncode, json.loads(completed.stdout))

    def initialise(self, user=DEMO["UserName"]):
        answer = self.process("initialise", user=user, ServerUrlValue=LOCAL_EMULATOR)
        self.assertEqual(answer.status, 0, answer)

    # --- The sign-in dialog -----------------------------------------------

    def test_01_ensure_token_without_password_asks_the_user(self):
        self.initialise()
        self.ui.answer("confirm", secret=DEMO["Secret"])
        sign_ins = counter("signIn")
        answer = self.process("privateMechanism_ensureToken", UserName=DEMO["UserName"], Secret="")
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual(answer.result["MechanismType"], 2)
        self.assertTrue(answer.result["Token"])
        self.assertEqual(counter("signIn"), sign_ins + 1)

        [dialog] = self.ui.dialogs()
        self.assertIs(dialog["QueryPassword"], True)
        self.assertIs(dialog["QueryUserName"], False)
        self.assertEqual(dialog["QueryMessageId"], 1)
        self.assertEqual(dialog["UserName"], DEMO["UserName"])
        self.assertEqual(dialog["ServerUrlValue"], LOCAL_EMULATOR)
        self.assertEqual(dialog["ServiceId"], "kest")
        # No accounts program on this machine: the link is there, with an empty target.
        self.assertEqual(dialog["ForgotPassword"], '<a href="">Forgot your password? </a>')

        # Typed by the user: a manual sign-in, recorded with the daemon.
        since = self.process("timeSinceLastManualLogin").result["TimeSinceLastManualLogin"]
        self.assertTrue(0 <= since < 120, since)

    def test_02_launch_sign_in_ui_signs_in_with_the_typed_password(self):
        self.ui.answer("confirm", secret=DEMO["Secret"])
        answer = self.process("launchSignInUi")
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual(answer.result["MechanismType"], 2)
        self.assertEqual(answer.result["LoginId"], DEMO["UserName"])
        self.assertEqual(len(self.ui.dialogs()), 1)

    def test_03_answers_that_do_not_sign_in(self):
        cases = [
            ("cancel", {}, 606),
            ("forgot", {}, 612),
            ("error", {"code": 1}, 613),
            # A faulty dialog service that leaves out the answer code: that is
            # no consent, even with a password in the answer.
            ("nocode", {"extra": {"Secret": DEMO["Secret"]}}, 613),
        ]
        for action, fields, code in cases:
            with self.subTest(action=action):
                sign_ins = counter("signIn")
                self.ui.answer(action, **fields)
                self.assertEqual(self.process("launchSignInUi").error, code)
                self.assertEqual(counter("signIn"), sign_ins)  # nothing was sent

    def test_04_sign_in_without_password_is_not_a_dialog(self):
        self.assertEqual(self.process("signIn", UserName=DEMO["UserName"], Secret="", UiPolicy=1).error, 615)
        self.assertEqual(self.ui.dialogs(), [])

    def test_05_no_dialog_service_at_all(self):
        self.ui.stop()
        try:
            before = log_text()
            self.assertEqual(self.process("launchSignInUi").error, 613)
            new = log_text()[len(before):]
            self.assertIn("Unexpected error from signon UI", new)
            # The daemon answers for the missing service with code 2 (no
            # signon-ui), not with an empty map.
            self.assertNotIn("Dialog answer without QueryErrorCode", new)
        finally:
            self.ui.start()

    # --- Terms of service ---------------------------------------------------

    def sign_in(self, account, **keys):
        self.initialise(user=account["UserName"])
        return self.process("signIn", user=account["UserName"], ServerUrlValue=LOCAL_EMULATOR, **account, **keys)

    def make_pending(self, account):
        control("accounts/" + account["UserName"], {"terms": {"hasAcceptedTos": False}})

    def acceptances(self, account):
        return control("accounts/" + account["UserName"])["termsAcceptances"]

    def test_10_terms_declined_or_unanswered_accept_nothing(self):
        cases = [("decline", {}), ("error", {"code": 1}),
                 ("nocode", {})]  # a dialog service that leaves out the code: no consent
        for action, fields in cases:
            with self.subTest(action=action):
                self.ui.reset()
                self.ui.answer(action, **fields)
                self.assertEqual(self.sign_in(PENDING).error, 609)
                self.assertEqual(len(self.ui.dialogs()), 1)
        self.assertEqual(self.acceptances(PENDING), 0)
        self.assertEqual(counter("updateTermsAcceptance"), 0)

    def test_11_terms_accepted_then_the_token(self):
        self.ui.answer("accept")
        answer = self.sign_in(PENDING, ManualSignIn=True)
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual(answer.result["MechanismType"], 2)
        self.assertTrue(answer.result["Token"])
        self.assertEqual(answer.result["LoginId"], PENDING["UserName"])

        [dialog] = self.ui.dialogs()
        self.assertEqual(dialog["Caption"], "Updated terms of service")
        message = dialog["QueryMessage"]
        self.assertTrue(message.startswith("The terms of service have changed."), message)
        # Exactly the documents the service named for the profile's country
        # and language (de, DE), in order; the service's home page is not shown.
        self.assertEqual([html.unescape(h) for h in re.findall(r'<a href="([^"]*)">', message)], terms_links())
        self.assertEqual(self.acceptances(PENDING), 1)
        self.assertTrue(all(control("accounts/" + PENDING["UserName"])["terms"].values()))
        self.assertEqual(self.process("token", user=PENDING["UserName"]).result["Token"], answer.result["Token"])

    def test_12_terms_still_pending_run_the_chain_again(self):
        self.ui.answer("accept")
        self.ui.answer("accept")
        answer = self.sign_in(AGAIN)
        self.assertEqual(answer.status, 0, answer)
        self.assertTrue(answer.result["Token"])
        dialogs = self.ui.dialogs()
        self.assertEqual(len(dialogs), 2)
        links = [html.unescape(h) for h in re.findall(r'<a href="([^"]*)">', dialogs[1]["QueryMessage"])]
        self.assertEqual(links, terms_links(lang="fr", country="CA"))
        self.assertEqual(self.acceptances(AGAIN), 2)

    def test_13_each_failing_step_ends_the_sign_in(self):
        # step that fails -> error, dialogs shown
        cases = [("downloadProfile", 607, 0), ("termsOfService", 607, 0), ("updateTermsAcceptance", 610, 1),
                 ("retrieveTermsAcceptance", 607, 1)]
        for operation, code, dialogs in cases:
            with self.subTest(operation=operation):
                self.make_pending(PENDING)
                self.ui.reset()
                self.ui.answer("accept")
                control("faults", {"operation": operation, "times": 1, "error": {"errorCode": "generalError"}})
                try:
                    self.assertEqual(self.sign_in(PENDING).error, code)
                finally:
                    control("faults", method="DELETE")
                self.assertEqual(len(self.ui.dialogs()), dialogs)

    def test_14_document_urls_cannot_add_markup(self):
        control("services", {"kest": {
            "tosUrl": 'https://t.example/tos"><a href="https://evil.example/">more</a><br x="',
            "privacyPolicyUrl": "https://t.example/pp?a=1&b=2",
            "serviceSpecificTosUrl": "https://t.example/{country}/{lang}"}})
        try:
            self.make_pending(PENDING)
            self.ui.answer("accept")
            self.assertEqual(self.sign_in(PENDING).status, 0)
            message = self.ui.dialogs()[0]["QueryMessage"]
            self.assertEqual(message.count("<a "), 3)
            self.assertNotIn("evil.example/\">", message)
            self.assertEqual([html.unescape(h) for h in re.findall(r'<a href="([^"]*)">', message)], terms_links())
        finally:
            control("reset", {})

    def test_15_no_dialog_service_accepts_nothing(self):
        self.make_pending(PENDING)
        before = self.acceptances(PENDING)
        self.ui.stop()
        try:
            self.assertEqual(self.sign_in(PENDING).error, 609)
        finally:
            self.ui.start()
        self.assertEqual(self.acceptances(PENDING), before)

    def test_16_terms_mechanisms(self):
        user = AGAIN["UserName"]
        self.process("close", user=user)  # the client, without a token now
        self.initialise(user=user)
        urls = self.process("retrieveTermsUrls", user=user, TermsUrlsCountry="CA", TermsUrlsLanguage="fr")
        self.assertEqual(urls.status, 0, urls)
        self.assertEqual(urls.result["MechanismType"], 14)
        found = [urls.result[k] for k in ("TosUrl", "PrivacyPolicyUrl", "ServiceSpecificTosUrl")]
        self.assertEqual(found, terms_links(lang="fr", country="CA"))
        self.assertEqual(urls.result["ServiceUrl"], control("services")["kest"]["serviceUrl"])
        for mechanism in ("privateMechanism_updateTermsOfAcceptance", "privateMechanism_retrieveTermsOfAcceptance"):
            self.assertEqual(self.process(mechanism, user=user).error, 604)
        control("accounts/" + user, {"terms": {"hasAcceptedTos": True, "hasAcceptedServiceSpecificTos": True,
                                               "hasAcceptedPrivacyPolicy": True}})
        self.assertEqual(self.sign_in(AGAIN).status, 0)
        self.assertEqual(self.process("privateMechanism_updateTermsOfAcceptance", user=user).result["MechanismType"],
                         106)
        self.assertEqual(self.process("privateMechanism_retrieveTermsOfAcceptance", user=user)
                         .result["MechanismType"], 107)
        self.assertEqual(self.process("retrieveTermsUrls", user=user, ConsumerSecret="wrong").error, 603)


if __name__ == "__main__":
    CLIENT = sys.argv.pop(1)
    unittest.main(verbosity=2)
