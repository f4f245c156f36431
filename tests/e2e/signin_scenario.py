"""Sign-in, tokens, identity queries and signatures through the real signond.

Runs inside scripts/with-account-service and scripts/with-signond: the plugin
runs in the daemon's plugin process and talks to the account-service emulator
over TLS. Every request is a separate kestauth-client process, as separate
client applications would be, on one stored identity.

    signin_scenario.py PATH/TO/kestauth-client [--replace-between-steps]

With --replace-between-steps every step starts with the plugin process
killed, as the daemon's idle reaping (or a crash) would end it: the plugin
must answer from what it left in the daemon's store. That run also lets the
daemon reap the process for real once, and quit and come back.
"""

import hashlib
import json
import os
import re
import subprocess
import sys
import time
import unittest

from scenariotools import (DAEMON_LOST_PLUGIN, LOCAL_EMULATOR, LOG_FILE, Answer, control, counter, hmac_sha1_signature,
                           object_timeouts, plugin_processes, replace_plugin_processes, signond_processes, typed, wait_gone)

CLIENT = None
REPLACE_BETWEEN_STEPS = False

DEMO = {"UserName": "demo@example.com", "Secret": "demo-password"}
APPS = {"demo-app": "demo-secret", "mail-app": "mail-secret", "photos-app": "photos-secret",
        "odd-app": "s&cret=with/reserved chars~\u00fc"}
CONNECT_PROXY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common", "connect-proxy.py")
PROXY_PASSWORD = "proxy-pass-9e41"


# Every token secret the emulator handed out while the scenario ran: none of
# them may show up in the plugin's log.
SEEN_TOKEN_SECRETS = set()


def emulator_token(token):
    """The emulator's record of a live token (with its secret), or None."""
    for entry in control("tokens"):
        SEEN_TOKEN_SECRETS.add(entry["secret"])
        if entry.get("token") == token:
            return entry
    return None


class ClientSteps:
    """Requests as client applications send them, on the stored identity
    `identity`, each from a kestauth-client process of its own."""
    identity = None
    lost_plugin_answers = 0  # requests the daemon answered with 310 (each sent again once)

    @staticmethod
    def create_identity(user_name):
        created = subprocess.run([CLIENT, "create-identity", "--user-name", user_name],
                                 capture_output=True, text=True, timeout=60, check=True)
        return json.loads(created.stdout)["identity"]

    def process(self, mechanism, app="demo-app", secret=None, identity=None, **keys):
        request = {"ConsumerKey": app, "ConsumerSecret": APPS.get(app, "") if secret is None else secret}
        request.update(keys)
        arguments = [typed(k, v) for k, v in request.items() if v is not None]
        identity = self.identity if identity is None else identity
        for _ in range(2):  # what a well-behaved client does: a 310 is sent once more
            completed = subprocess.run([CLIENT, "process", "--identity", str(identity), mechanism, *arguments],
                                       capture_output=True, text=True, timeout=120)
            self.assertIn(completed.returncode, (0, 1), completed.stderr)
            answer = Answer(completed.returncode, json.loads(completed.stdout))
            if answer.error != DAEMON_LOST_PLUGIN:
                break
            ClientSteps.lost_plugin_answers += 1
        return answer

    def expect_result(self, mechanism, **kwargs):
        answer = self.process(mechanism, **kwargs)
        self.assertEqual(answer.status, 0, answer)
        return answer.result

    def expect_error(self, code, mechanism, **kwargs):
        answer = self.process(mechanism, **kwargs)
        self.assertEqual(answer.error, code, answer)

    def sign_in(self, app, manual=False, identity=None, **credentials):
        self.expect_result("initialise", app=app, identity=identity, ServerUrlValue=LOCAL_EMULATOR)
        keys = dict(DEMO, **credentials)
        return self.process("signIn", app=app, identity=identity, ServerUrlValue=LOCAL_EMULATOR,
                            ManualSignIn=manual, **keys)

    def wait_for(self, predicate, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.2)
        self.fail("condition not met in time")


class Scenario(ClientSteps, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.identity = cls.create_identity(DEMO["UserName"])

    def setUp(self):
        if REPLACE_BETWEEN_STEPS:
            replace_plugin_processes()

    # The tests run in name order; the plugin process and the emulator keep
    # their state from one to the next, as they would on a handset.

    def test_01_sign_in_and_token(self):
        control("reset", {})
        init = self.expect_result("initialise", ServerUrlValue=LOCAL_EMULATOR)
        self.assertEqual(init["MechanismType"], 1)
        self.assertEqual(init["ConsumerSecret"], APPS["demo-app"])  # the request is echoed

        signed_in = self.sign_in("demo-app", manual=True)
        self.assertEqual(signed_in.status, 0, signed_in)
        result = signed_in.result
        self.assertEqual(result["MechanismType"], 2)
        self.assertEqual(result["ZuaAccountId"], "ACC-1000001")
        self.assertEqual(result["LoginId"], DEMO["UserName"])
        self.assertEqual(result["UserId"], DEMO["UserName"])
        self.assertEqual(result["EmailAddress"], "demo@example.com")
        self.assertTrue(result["EmailAddressVerified"])
        self.assertEqual(result["MobilePhoneNumber"], "+447700900123")
        self.assertNotIn("Secret", result)  # the daemon keeps the password to itself
        self.assertAlmostEqual(result["ServerUTCTime"] / 1000, time.time(), delta=30)
        self.assertIsNotNone(emulator_token(result["Token"]))
        self.assertEqual(counter("signIn"), 1)

        token = self.expect_result("token")
        self.assertEqual(token["Token"], result["Token"])
        self.assertEqual(token["MechanismType"], 3)

    def test_02_ensure_token_needs_no_traffic(self):
        before = control("counters")["total"]
        ensured = self.expect_result("privateMechanism_ensureToken", **DEMO)
        self.assertEqual(ensured["MechanismType"], 2)
        self.assertEqual(ensured["Token"], self.expect_result("token")["Token"])
        self.assertEqual(control("counters")["total"], before)

    def test_03_identity_queries(self):
        self.assertEqual(self.expect_result("userId")["UserId"], DEMO["UserName"])
        self.assertEqual(self.expect_result("loginIdentifier")["LoginId"], DEMO["UserName"])
        self.assertEqual(self.expect_result("emailAddress")["EmailAddress"], "demo@example.com")
        plain = self.expect_result("zuaAccountId", ZuaIdHashRequestType=2)
        self.assertEqual(plain["AccountIdHash"], "ACC-1000001")
        self.assertEqual(plain["ZuaIdHashRequestType"], 2)
        hashed = self.expect_result("zuaAccountId", ZuaIdHashRequestType=1)
        self.assertEqual(hashed["AccountIdHash"], hashlib.sha1(b"ACC-1000001").hexdigest())
        now = self.expect_result("serverUTCTime")
        self.assertEqual(now["MechanismType"], 10)
        self.assertAlmostEqual(now["ServerUTCTime"] / 1000, time.time(), delta=30)
        since = self.expect_result("timeSinceLastManualLogin")["TimeSinceLastManualLogin"]
        self.assertTrue(0 <= since < 120, since)

    def test_03a_answers_survive_a_replaced_plugin_process(self):
        # Each request once in a warm process and once as the first request
        # of a fresh one, which reads what the old one stored: same answer, no
        # sign-in, nothing sent to the service.
        base = "POST&https%3A%2F%2Fmail.example%2Fsend&to%3Dx"
        table = [("token", {}), ("userId", {}), ("loginIdentifier", {}), ("emailAddress", {}),
                 ("zuaAccountId", {"ZuaIdHashRequestType": 1}), ("signature", {"SignatureBaseString": base}),
                 ("privateMechanism_ensureToken", DEMO), ("timeSinceLastManualLogin", {})]
        for mechanism, keys in table:
            with self.subTest(mechanism):
                warm = self.expect_result(mechanism, **keys)
                before = control("counters")["total"]
                lost = ClientSteps.lost_plugin_answers
                replace_plugin_processes()
                restored = self.expect_result(mechanism, **keys)
                # The daemon answers the first request after the kill itself (310).
                self.assertEqual(ClientSteps.lost_plugin_answers, lost + 1)
                for key, delta in (("TimeSinceLastManualLogin", 5), ("ServerUTCTime", 5000)):  # clocks run on
                    if key in warm:
                        self.assertAlmostEqual(restored.pop(key), warm.pop(key), delta=delta)
                self.assertEqual(restored, warm)
                self.assertEqual(control("counters")["total"], before)

    def test_04_signature_recomputed_independently(self):
        base = "GET&https%3A%2F%2Fphotos.example%2Fapi&a%3D1%26b%3D%25C3%25A4"
        signature = self.expect_result("signature", SignatureBaseString=base)["Signature"]
        token = self.expect_result("token")["Token"]
        token_secret = emulator_token(token)["secret"]
        self.assertEqual(signature, hmac_sha1_signature(APPS["demo-app"], token_secret, base))
        self.expect_error(1001, "signature", SignatureBaseString="")

    def test_05_clients_have_their_own_tokens(self):
        for app in ("mail-app", "odd-app"):
            answer = self.sign_in(app)
            self.assertEqual(answer.status, 0, answer)
        tokens = {app: self.expect_result("token", app=app)["Token"] for app in ("demo-app", "mail-app", "odd-app")}
        self.assertEqual(len(set(tokens.values())), 3)
        for token in tokens.values():
            self.assertIsNotNone(emulator_token(token))
        # The plugin signs with each client's own secrets; one that needs
        # percent-encoding included.
        self.assertEqual(self.expect_result("userId", app="odd-app")["UserId"], DEMO["UserName"])

    def test_06_token_refreshed_by_its_timer(self):
        control("settings", {"tokenTtl": 302})  # refresh 2 s after sign-in
        answer = self.sign_in("photos-app")
        self.assertEqual(answer.status, 0, answer)
        first = answer.result["Token"]
        control("settings", {"tokenTtl": 3600})
        # The timer runs in the process that restores the client, not in the
        # one that armed it.
        replace_plugin_processes()
        refreshed = self.wait_for(lambda: (lambda t: t if t != first else None)(
            self.expect_result("token", app="photos-app")["Token"]))
        self.assertGreaterEqual(counter("refreshToken"), 1)
        self.assertIsNone(emulator_token(first))
        self.assertIsNotNone(emulator_token(refreshed))

    def test_07_failed_refresh_drops_the_token(self):
        control("settings", {"tokenTtl": 302})
        answer = self.sign_in("photos-app")
        self.assertEqual(answer.status, 0, answer)
        control("settings", {"tokenTtl": 3600})
        control("faults", {"operation": "refreshToken", "times": 1, "error": {"errorCode": "generalError"}})
        self.wait_for(lambda: self.process("token", app="photos-app").error == 604)
        control("faults", method="DELETE")

    def test_08_close_deletes_the_token(self):
        token = self.expect_result("token", app="mail-app")["Token"]
        deletions = counter("deleteToken")
        closed = self.expect_result("close", app="mail-app")
        self.assertEqual(closed["MechanismType"], 12)
        self.wait_for(lambda: counter("deleteToken") == deletions + 1)
        self.assertIsNone(emulator_token(token))
        self.expect_error(602, "token", app="mail-app")

    def test_09_errors_reach_the_client(self):
        self.expect_error(600, "token", app="")
        self.expect_error(601, "token", secret="")
        self.expect_error(602, "token", app="unknown-app", secret="x")
        self.expect_result("token")  # in memory now, not only stored: a wrong secret is refused
        self.expect_error(603, "token", secret="wrong-secret")
        self.expect_result("initialise", app="mail-app", ServerUrlValue=LOCAL_EMULATOR)
        self.expect_error(604, "token", app="mail-app")
        self.expect_error(1000, "launchSignInUi", app="unknown-app")
        self.expect_error(1001, "initialise", secret="")
        self.expect_error(615, "signIn", app="mail-app", UserName=DEMO["UserName"], Secret="")
        # The service's own refusal reaches the client unchanged.
        wrong = self.sign_in("mail-app", Secret="not-the-password")
        self.assertEqual(wrong.error, 504, wrong)
        # Terms still to accept: the sign-in ends in one answer. (The daemon
        # binds a stored identity to one user name, so this account has its own.)
        pending = self.sign_in("mail-app", identity=self.create_identity("pending@example.com"),
                               UserName="pending@example.com", Secret="pending-password")
        self.assertEqual(pending.error, 609, pending)

    def test_10_sign_out(self):
        answer = self.sign_in("demo-app", manual=True)  # back to the demo account
        self.assertEqual(answer.status, 0, answer)
        signed_out = self.expect_result("privateMechanism_signOut")
        self.assertEqual(signed_out["MechanismType"], 101)
        self.expect_error(602, "token")

    def demo_plugin_pid(self):
        """The process serving the demo identity: with no dialog service on the
        bus, the sign-in dialog fails (613) and the plugin logs that."""
        self.expect_result("initialise", ServerUrlValue=LOCAL_EMULATOR)
        self.expect_error(613, "launchSignInUi")
        with open(LOG_FILE, encoding="utf-8", errors="replace") as log:
            pids = re.findall(r"^\S+ \[(\d+)\] critical kestauth.plugin: Unexpected error from signon UI$",
                              log.read(), re.MULTILINE)
        return int(pids[-1])

    def test_10a_one_plugin_process_per_identity(self):
        # Client processes one after the other reach the same plugin process;
        # the demo identity and the pending account's have one each at most.
        demo = self.demo_plugin_pid()
        self.assertEqual(self.demo_plugin_pid(), demo)
        self.assertIn(demo, plugin_processes())
        self.assertLessEqual(len(plugin_processes()), 2)

    def test_10b_every_client_carries_on_after_the_plugin_process_is_replaced(self):
        # Several clients with tokens, one process killed: each client's first
        # request in the new process restores its own entry.
        answer = self.sign_in("demo-app", manual=True)
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual(self.sign_in("mail-app").status, 0)
        tokens = {app: self.expect_result("token", app=app)["Token"] for app in ("demo-app", "mail-app")}
        sign_ins = counter("signIn")
        old = self.demo_plugin_pid()
        replace_plugin_processes()
        for app, token in tokens.items():
            self.assertEqual(self.expect_result("token", app=app)["Token"], token)
        self.assertEqual(counter("signIn"), sign_ins)
        self.assertNotEqual(self.demo_plugin_pid(), old)
        self.expect_error(602, "token", app="unknown-app", secret="x")

    def test_11_clock_skew_is_corrected_once(self):
        control("clock", {"offset": 7200})
        refused = control("counters")["refused"]
        answer = self.sign_in("demo-app")
        self.assertEqual(answer.status, 0, answer)  # one success for the client
        self.assertGreater(sum(control("counters")["refused"].values()), sum(refused.values()))
        self.assertEqual(self.expect_result("token")["Token"], answer.result["Token"])

    def test_12_half_an_hour_off_is_an_ordinary_refusal(self):
        # The Date header has whole seconds and our estimate was taken from
        # one: a second less than the limit keeps the difference at or under it.
        control("clock", {"offset": 7200 + 1799})
        answer = self.sign_in("demo-app")
        self.assertEqual(answer.error, 504, answer)
        control("clock", {"offset": 0})

    def test_10c_network_proxy(self):
        log = os.path.join(os.environ["KEST_ACCOUNT_SERVICE_DIR"], "proxy-targets.log")
        proxy = subprocess.Popen([sys.executable, CONNECT_PROXY, "--log", log], stdout=subprocess.PIPE, text=True)
        try:
            url = f"http://user:{PROXY_PASSWORD}@127.0.0.1:{int(proxy.stdout.readline())}"
            self.expect_result("initialise", app="photos-app", ServerUrlValue=LOCAL_EMULATOR)
            before = control("counters")["total"]
            self.expect_error(1001, "signIn", app="photos-app", NetworkProxy="ftp://127.0.0.1:3128", **DEMO)
            self.assertEqual(control("counters")["total"], before)  # refused, not sent directly

            answer = self.sign_in("photos-app", manual=True, NetworkProxy=url)
            self.assertEqual(answer.status, 0, answer)
            with open(log, encoding="ascii") as targets:
                # The development build's test entry, or the package build's.
                self.assertIn(targets.read().split(),
                              (["localhost:47443"], ["test-d.account.kest.example:443"]))
            emulator_token(None)
            # Later requests of the client keep to its proxy: "close" deletes the token.
            deletions = counter("deleteToken")
            self.expect_result("close", app="photos-app")
            self.wait_for(lambda: counter("deleteToken") == deletions + 1)
        finally:
            proxy.kill()
            proxy.wait()

    def test_12a_reaped_when_idle_and_the_daemon_started_again(self):
        # The daemon's own replacement: no request for AuthSessionTimeout
        # seconds ends the plugin process, DaemonTimeout more the daemon. The
        # next request activates a new daemon and a new plugin process.
        if not REPLACE_BETWEEN_STEPS:
            self.skipTest("runs once, in the run that replaces the plugin process")
        timeouts = object_timeouts()
        if timeouts is None or timeouts[0] <= 0:
            self.skipTest("this daemon configuration does not reap idle plugin processes")
        session_timeout, daemon_timeout = timeouts
        answer = self.sign_in("demo-app", manual=True)
        self.assertEqual(answer.status, 0, answer)
        sign_ins, lost = counter("signIn"), ClientSteps.lost_plugin_answers
        daemons = signond_processes()
        wait_gone(plugin_processes(), session_timeout + 20)
        if daemon_timeout > 0:
            wait_gone(daemons, session_timeout + daemon_timeout + 20)
        self.assertEqual(self.expect_result("token")["Token"], answer.result["Token"])
        self.assertEqual(self.expect_result("userId")["UserId"], DEMO["UserName"])
        self.assertEqual(counter("signIn"), sign_ins)
        self.assertEqual(ClientSteps.lost_plugin_answers, lost)  # a reaped session leaves no 310 behind
        if daemon_timeout > 0:
            self.assertNotEqual(signond_processes(), daemons)

    def test_13_no_secret_in_the_log(self):
        with open(LOG_FILE, encoding="utf-8", errors="replace") as log:
            text = log.read()
        secrets = [DEMO["Secret"], "pending-password", "not-the-password", PROXY_PASSWORD, *APPS.values()]
        emulator_token(None)
        secrets += sorted(SEEN_TOKEN_SECRETS)
        self.assertGreater(len(SEEN_TOKEN_SECRETS), 3)
        for secret in secrets:
            self.assertNotIn(secret, text)


if __name__ == "__main__":
    CLIENT = sys.argv.pop(1)
    if "--replace-between-steps" in sys.argv:
        sys.argv.remove("--replace-between-steps")
        REPLACE_BETWEEN_STEPS = True
    unittest.main(verbosity=2)
