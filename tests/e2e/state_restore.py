"""The plugin's state outlives its process, through the real signond.

A client signs in; the plugin process is killed; the next requests meet a new
plugin process that takes the state back from the daemon's store: the same
token, the same user, no new sign-in at the account service. A client whose
request cannot prove its consumer secret gets nothing of it.

Runs inside scripts/with-account-service and scripts/with-signond:

    state_restore.py PATH/TO/kestauth-client
"""

import json
import os
import re
import subprocess
import sys
import time
import unittest

from scenariotools import LOCAL_EMULATOR, LOG_FILE, Answer, control, counter, typed

CLIENT = None
USER = {"UserName": "demo@example.com", "Secret": "demo-password"}
APPS = {"demo-app": "demo-secret", "mail-app": "mail-secret"}


class StateRestore(unittest.TestCase):
    identity = None

    @classmethod
    def setUpClass(cls):
        created = subprocess.run([CLIENT, "create-identity", "--user-name", USER["UserName"]],
                                 capture_output=True, text=True, timeout=60, check=True)
        cls.identity = json.loads(created.stdout)["identity"]

    def process(self, mechanism, app="demo-app", secret=None, **keys):
        request = {"ConsumerKey": app, "ConsumerSecret": APPS.get(app, "") if secret is None else secret}
        request.update(keys)
        completed = subprocess.run([CLIENT, "process", "--identity", str(self.identity), mechanism,
                                    *[typed(k, v) for k, v in request.items()]],
                                   capture_output=True, text=True, timeout=120)
        self.assertIn(completed.returncode, (0, 1), completed.stderr)
        return Answer(completed.returncode, json.loads(completed.stdout))

    def expect_result(self, mechanism, **kwargs):
        answer = self.process(mechanism, **kwargs)
        self.assertEqual(answer.status, 0, answer)
        return answer.result

    @staticmethod
    def plugin_pids():
        with open(LOG_FILE, encoding="utf-8", errors="replace") as log:
            return re.findall(r"^\S+ \[(\d+)\] info kestauth.plugin: kestauth plugin started", log.read(), re.MULTILINE)

    def kill_plugin_process(self):
        """SIGKILL the plugin process serving the identity: the last one
        started, by this run's own log (other runs may share the machine)."""
        pid = int(self.plugin_pids()[-1])
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            self.assertIn(b"signonpluginprocess", cmdline.read())
        os.kill(pid, 9)
        deadline = time.monotonic() + 20
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            time.sleep(0.05)
        return pid

    def answer_after_replacement(self, mechanism, **kwargs):
        """The daemon may answer the first request after the kill itself
        (1 or 310) before a new plugin process takes over."""
        answer = self.process(mechanism, **kwargs)
        if answer.error in (1, 310):
            answer = self.process(mechanism, **kwargs)
        return answer

    def test_01_restored_without_sign_in(self):
        control("reset", {})
        for app in APPS:
            self.expect_result("initialise", app=app, ServerUrlValue=LOCAL_EMULATOR)
            self.expect_result("signIn", app=app, ServerUrlValue=LOCAL_EMULATOR, ManualSignIn=(app == "demo-app"),
                               **USER)
        token = self.expect_result("token")["Token"]
        since = self.expect_result("timeSinceLastManualLogin")["TimeSinceLastManualLogin"]
        sign_ins = counter("signIn")

        old = self.kill_plugin_process()
        answer = self.answer_after_replacement("token")
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual(answer.result["Token"], token)
        self.assertNotIn("KestAuthState", answer.result)
        self.assertNotIn("KestAuthState", self.expect_result("initialise", ServerUrlValue=LOCAL_EMULATOR))
        self.assertNotEqual(self.plugin_pids()[-1], str(old))
        self.assertEqual(self.expect_result("userId")["UserId"], USER["UserName"])
        self.assertEqual(self.expect_result("loginIdentifier")["LoginId"], USER["UserName"])
        self.assertGreaterEqual(self.expect_result("timeSinceLastManualLogin")["TimeSinceLastManualLogin"], since)
        ensured = self.expect_result("privateMechanism_ensureToken", **USER)
        self.assertEqual(ensured["Token"], token)
        self.assertEqual(counter("signIn"), sign_ins)

    def test_02_a_wrong_secret_gets_nothing(self):
        self.kill_plugin_process()
        answer = self.answer_after_replacement("token", app="mail-app", secret="guessed")
        self.assertEqual(answer.error, 602, answer)
        # The genuine client is not locked out by that.
        self.assertTrue(self.expect_result("token", app="mail-app")["Token"])

    def test_03_close_is_forgotten_across_a_replacement(self):
        self.expect_result("close", app="mail-app")
        self.kill_plugin_process()
        self.assertEqual(self.answer_after_replacement("token", app="mail-app").error, 602)
        self.assertTrue(self.expect_result("token")["Token"])

    def test_04_beyond_the_budget(self):
        # More clients than the stored state's budget holds: every request
        # still goes through the daemon's pipe; the least recently used
        # clients are left out of the stored copy only.
        apps = [f"budget-app-{i:02}" for i in range(12)]
        control("consumers", [{"key": app, "secret": app + "-secret"} for app in apps])
        for app in apps:
            APPS[app] = app + "-secret"
            self.expect_result("initialise", app=app, ServerUrlValue=LOCAL_EMULATOR)
            self.expect_result("signIn", app=app, ServerUrlValue=LOCAL_EMULATOR, **USER)
        tokens = {app: self.expect_result("token", app=app)["Token"] for app in apps}  # all work in memory
        with open(LOG_FILE, encoding="utf-8", errors="replace") as log:
            self.assertRegex(log.read(), r"Stored state over its budget: \d+ least recently used clients left out")
        self.kill_plugin_process()
        self.answer_after_replacement("serverUTCTime")
        self.assertEqual(self.process("token", app=apps[0]).error, 602)  # used longest ago: signs in again
        self.assertEqual(self.expect_result("token", app=apps[-1])["Token"], tokens[apps[-1]])


if __name__ == "__main__":
    CLIENT = sys.argv.pop(1)
    unittest.main(verbosity=2)
