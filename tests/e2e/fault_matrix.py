"""The fault matrix: what a client gets when the network, the service or the
daemon fails, through the real signond.

Runs inside scripts/with-account-service and scripts/with-signond, with
KESTAUTH_REPLY_TIMEOUT_MS shortening the plugin's wait for a reply. Every
row sets one fault, makes one request, and checks that the client gets
exactly one answer, with the code docs/faults.md gives, within a bound; then
it clears the fault and checks that the next request works and that the
other clients lost nothing. A second answer to one request would be taken
by the daemon as the answer to the next one: the checks of the next requests
(their mechanism type, client and token) catch that. The rows and their
codes are those of docs/faults.md: the last test checks that the two agree.

    fault_matrix.py PATH/TO/kestauth-client
"""

import json
import os
import re
import signal
import subprocess
import sys
import time
import unittest
from collections import namedtuple

from scenariotools import LOCAL_EMULATOR, Answer, control, counter, typed

CLIENT = None
DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "faults.md")
REPLY_TIMEOUT_MS = int(os.environ.get("KESTAUTH_REPLY_TIMEOUT_MS", "60000"))
DEMO = {"UserName": "demo@example.com", "Secret": "demo-password"}
APPS = {"demo-app": "demo-secret", "mail-app": "mail-secret"}
FAULTY, BYSTANDER = "mail-app", "demo-app"     # the client whose requests meet the fault, and another
NAMESPACE = "http://account.kest.example/schemas/rest/v1_0"
ONE_MIB = 1024 * 1024
REFRESH_MARGIN = 300    # seconds before its expiry that a token is refreshed

# A row: the fault (an emulator fault rule for the faulty client's sign-in,
# a switch of the emulator's port, or the service clock's offset), the code
# the client gets (0: a sign-in result), and how long the answer may take.
Row = namedtuple("Row", "name fault transport clock code bound", defaults=(None, None, None, 0, 10.0))
SLOW = REPLY_TIMEOUT_MS / 1000 + 10.0

NETWORK_ROWS = [
    Row("service-down", transport={"listening": False}, code=401),
    Row("certificate-for-another-host", transport={"certificate": "wrongHost"}, code=406),
    Row("certificate-expired", transport={"certificate": "expired"}, code=406),
    Row("connection-dropped-mid-reply", fault={"drop": "partial"}, code=402),
    Row("connection-closed-before-reply", fault={"drop": "close"}, code=402),
    Row("connection-reset-before-reply", fault={"drop": "reset"}, code=402),
    Row("reply-slower-than-the-time-out", fault={"delayMs": 3 * REPLY_TIMEOUT_MS}, code=404, bound=SLOW),
    Row("http-401", fault={"status": 401}, code=504),
    Row("http-401-error-document", fault={"status": 401, "error": {"errorCode": "invalidAccessToken"}}, code=500),
    Row("http-400", fault={"status": 400}, code=422),
    Row("http-400-error-document", fault={"status": 400, "error": {"errorCode": "invalidMessageFormat"}}, code=506),
    Row("http-409", fault={"status": 409}, code=422),
    Row("http-409-error-document", fault={"status": 409, "error": {"errorCode": "operationFailed"}}, code=508),
    Row("http-500", fault={"status": 500}, code=422),
    Row("http-500-error-document", fault={"status": 500, "error": {"errorCode": "generalError"}}, code=505),
    Row("http-503", fault={"status": 503}, code=422),
    Row("http-503-error-document", fault={"status": 503, "error": {"errorCode": "generalError",
                                                                     "errorText": "down for maintenance"}},
        code=505),
    Row("malformed-document", fault={"body": '<?xml version="1.0" encoding="UTF-8"?><tokenCreationResponse '
                                             'xmlns="%s"><tokenInfo><token>abc</tokenInfo></token>'
                                             '</tokenCreationResponse>' % NAMESPACE}, code=1004),
    Row("truncated-document", fault={"malformed": True}, code=1004),
    Row("oversized-document", fault={"oversized": ONE_MIB + 1}, code=423),
    Row("clock-two-hours-off", clock=7200, code=0),
]


# A row where the plugin process is replaced: what replaces it, the code of
# the request that was disturbed, and the daemon's own answers to the
# requests that come next, before a new plugin process answers them (the
# sequences it may give); with ttl, the other client's token lives that many
# seconds, so that its refresh falls due after the replacement: the new
# process must refresh it.
ProcessRow = namedtuple("ProcessRow", "name action code daemon ttl", defaults=(None,))
PROCESS_ROWS = [
    ProcessRow("plugin-process-killed-mid-request", "kill_the_plugin_process_mid_request", 1, ([310],)),
    # The old process ends at once or lingers until the next request.
    ProcessRow("request-of-4000-characters", "send_4000_characters", 1, ([1, 310], [310])),
    ProcessRow("signond-restarted", "restart_signond", None, ([],)),
    ProcessRow("reaped-with-a-refresh-timer-running", "wait_for_the_reaping", None, ([],), ttl=REFRESH_MARGIN + 45),
]


def proc_processes(name_prefix, environment_entry):
    """Pids of processes whose name starts so and whose environment holds the
    entry: the daemon of this run, not another run's on the same machine."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if not f.read().startswith(name_prefix):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if environment_entry.encode() not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue
        pids.append(int(entry))
    return pids


def wait_until_gone(pid, timeout=20.0):
    deadline = time.monotonic() + timeout
    while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
        time.sleep(0.02)
    if os.path.exists(f"/proc/{pid}"):
        with open(f"/proc/{pid}/stat") as f:
            if f.read().split(") ")[1].startswith("Z"):     # ended, not yet reaped by its parent
                return
        raise AssertionError(f"process {pid} did not end")


class FaultMatrix(unittest.TestCase):
    identity = None
    timings = []

    @classmethod
    def setUpClass(cls):
        created = subprocess.run([CLIENT, "create-identity", "--user-name", DEMO["UserName"]],
                                 capture_output=True, text=True, timeout=60, check=True)
        cls.identity = json.loads(created.stdout)["identity"]
        control("reset", {})

    @classmethod
    def tearDownClass(cls):
        for name, seconds in cls.timings:
            print(f"  {name}: {seconds * 1000:.0f} ms", file=sys.stderr)

    def start(self, mechanism, app=FAULTY, timeout_s=30.0, **keys):
        """Starts one kestauth-client request; finish() waits for its answer.
        The client gives up after timeout_s (exit status 3)."""
        request = {"ConsumerKey": app, "ConsumerSecret": APPS[app], **keys}
        arguments = [typed(k, v) for k, v in request.items() if v is not None]
        client = subprocess.Popen([CLIENT, "process", "--timeout", str(int(timeout_s * 1000)),
                                   "--identity", str(self.identity), mechanism, *arguments],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return client, time.monotonic(), timeout_s

    def finish(self, started):
        """(answer, seconds): exactly one answer, or the row fails."""
        client, at, timeout_s = started
        stdout, stderr = client.communicate(timeout=timeout_s + 30)
        elapsed = time.monotonic() - at
        self.assertIn(client.returncode, (0, 1), f"no answer: {stderr}")
        documents = stdout.strip().splitlines()
        self.assertEqual(len(documents), 1, stdout)
        return Answer(client.returncode, json.loads(documents[0])), elapsed

    def process(self, mechanism, app=FAULTY, timeout_s=30.0, **keys):
        return self.finish(self.start(mechanism, app, timeout_s, **keys))

    @staticmethod
    def wait_for(predicate, timeout=40.0):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise AssertionError("condition not met in time")
            time.sleep(0.02)

    def sign_in(self, app=FAULTY, timeout_s=30.0):
        initialised, _ = self.process("initialise", app, ServerUrlValue=LOCAL_EMULATOR)
        self.assertEqual(initialised.status, 0, initialised)
        self.assertEqual((initialised.result["MechanismType"], initialised.result["ConsumerKey"]), (1, app))
        return self.process("signIn", app, timeout_s, ServerUrlValue=LOCAL_EMULATOR, **DEMO)

    def token(self, app):
        answer, _ = self.process("token", app)
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual((answer.result["MechanismType"], answer.result["ConsumerKey"]), (3, app))
        return answer.result["Token"]

    def assert_signs_in(self, app=FAULTY):
        answer, _ = self.sign_in(app)
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual((answer.result["MechanismType"], answer.result["ConsumerKey"]), (2, app))
        live = {t["token"] for t in control("tokens")}
        self.assertIn(answer.result["Token"], live)
        self.assertEqual(self.token(app), answer.result["Token"])
        return answer.result["Token"]

    def plugin_pids(self):
        return proc_processes("signonpluginpr", "KESTAUTH_LOG_FILE=" + os.environ["KESTAUTH_LOG_FILE"])

    def set_fault(self, row):
        if row.fault is not None:
            control("faults", dict(row.fault, operation="signIn", consumerKey=FAULTY))
        if row.transport is not None:
            control("transport", row.transport)
        if row.clock is not None:
            control("clock", {"offset": row.clock})

    @staticmethod
    def clear_faults():
        control("faults", method="DELETE")
        control("transport", {"certificate": "valid", "listening": True})
        control("clock", {"offset": 0})

    def test_1_network_and_service_faults(self):
        bystander = self.assert_signs_in(BYSTANDER)
        self.assert_signs_in(FAULTY)
        plugin = self.plugin_pids()
        self.assertEqual(len(plugin), 1, plugin)
        for row in NETWORK_ROWS:
            with self.subTest(row.name):
                self.set_fault(row)
                try:
                    refused = sum(control("counters")["refused"].values())
                    answer, elapsed = self.sign_in(timeout_s=row.bound + 10)
                    self.timings.append((row.name, elapsed))
                    self.assertEqual(answer.error if row.code else answer.status, row.code, answer)
                    self.assertLess(elapsed, row.bound)
                    if row.fault and "delayMs" in row.fault:
                        # Qt fires a coarse timer up to 5 % early.
                        self.assertGreaterEqual(elapsed, 0.9 * REPLY_TIMEOUT_MS / 1000)
                    if row.clock:
                        # The refused attempt, then one resend with the corrected clock.
                        self.assertGreater(sum(control("counters")["refused"].values()), refused)
                finally:
                    self.clear_faults()
                self.assert_signs_in()
                self.assertEqual(self.token(BYSTANDER), bystander, "another client lost its token")
                self.assertEqual(self.plugin_pids(), plugin, "the plugin process was replaced")

    # The plugin process replaced (or the daemon restarted) while clients hold
    # tokens. Each action returns the code of the request it disturbed (None
    # where it disturbed none); then another client asks for its token.

    def kill_the_plugin_process_mid_request(self):
        control("faults", {"operation": "signIn", "consumerKey": FAULTY, "delayMs": 3 * REPLY_TIMEOUT_MS})
        initialised, _ = self.process("initialise", FAULTY, ServerUrlValue=LOCAL_EMULATOR)
        self.assertEqual(initialised.status, 0, initialised)
        arrived = counter("signIn") + 1
        request = self.start("signIn", FAULTY, ServerUrlValue=LOCAL_EMULATOR, **DEMO)
        self.wait_for(lambda: counter("signIn") == arrived)     # the plugin waits for the service
        for pid in self.plugin_pids():
            os.kill(pid, signal.SIGKILL)
        return self.finish(request)[0].error

    def send_4000_characters(self):
        # The daemon's pipe fails on it now and then, not always: the row
        # needs the failure; a request that got through was the plugin's to
        # answer (it never answers 1 itself) and changed nothing.
        for _ in range(10):
            answer, _ = self.process("token", FAULTY, Padding="x" * 4000)
            if answer.error == 1:
                return 1
        self.fail("the daemon passed ten requests of 4000 characters")

    def restart_signond(self):
        daemons = proc_processes("signond", "SSO_STORAGE_PATH=" + os.environ["SSO_STORAGE_PATH"])
        self.assertEqual(len(daemons), 1, daemons)
        os.kill(daemons[0], signal.SIGTERM)
        wait_until_gone(daemons[0])
        return None

    def wait_for_the_reaping(self):
        # The packaged configuration reaps a plugin process after 30 idle
        # seconds, with the refresh timers inside it running, and the daemon
        # quits 5 s after that: wait for both, so that the next request does
        # not race the daemon's exit.
        self.wait_for(lambda: not self.plugin_pids(), timeout=60)
        self.wait_for(lambda: not proc_processes("signond", "SSO_STORAGE_PATH=" + os.environ["SSO_STORAGE_PATH"]),
                      timeout=30)
        return None

    def test_2_process_replaced(self):
        for row in PROCESS_ROWS:
            with self.subTest(row.name):
                if row.ttl:
                    control("settings", {"tokenTtl": row.ttl})
                bystander = self.assert_signs_in(BYSTANDER)
                control("settings", {"tokenTtl": 3600})
                old = self.plugin_pids()
                signins = counter("signIn")
                started = time.monotonic()
                try:
                    code = getattr(self, row.action)()
                finally:
                    self.clear_faults()
                self.assertEqual(code, row.code)
                # Another client: the daemon itself answers the first requests
                # after a crash; then a new plugin process answers from the
                # state it restored, with no new sign-in.
                daemon = []
                while True:
                    answer, _ = self.process("token", BYSTANDER)
                    if answer.status == 0 or len(daemon) == max(map(len, row.daemon)):
                        break
                    daemon.append(answer.error)
                self.assertIn(daemon, row.daemon)
                self.assertEqual(answer.status, 0, answer)
                self.assertEqual(answer.result["Token"], bystander)
                if row.ttl:
                    # The refresh timer runs again in the new process.
                    self.wait_for(lambda: self.token(BYSTANDER) != bystander, timeout=row.ttl - REFRESH_MARGIN + 20)
                    self.assertNotIn(bystander, {t["token"] for t in control("tokens")})
                    self.assertIn(self.token(BYSTANDER), {t["token"] for t in control("tokens")})
                self.timings.append((row.name, time.monotonic() - started))
                self.assertEqual(counter("signIn"), signins + (row.action == "kill_the_plugin_process_mid_request"))
                self.assertNotIn(self.plugin_pids(), ([], old))

    def test_9_documented(self):
        documented = {}
        with open(DOCS, encoding="utf-8") as docs:
            for line in docs:
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                name = re.fullmatch(r"`([a-z0-9-]+)`", cells[0]) if len(cells) >= 3 else None
                if name:
                    code = re.match(r"(\d+|result)", cells[2])
                    documented[name.group(1)] = code and code.group(1)
        expected = {row.name: "result" if row.code == 0 else str(row.code) for row in NETWORK_ROWS}
        expected.update({row.name: row.code and str(row.code) for row in PROCESS_ROWS})
        self.assertEqual(documented, expected)


if __name__ == "__main__":
    CLIENT = sys.argv.pop(1)
    unittest.main(verbosity=2)
