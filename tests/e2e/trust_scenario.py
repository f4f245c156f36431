"""What a hostile client application can do with the plugin's state in the
daemon's store, through the real signond.

The daemon merges what the plugin stored into every request of the identity,
and keys a client sends win over stored ones: any client can send a state key
of its own making. It must gain nothing by it. It cannot read another
client's token or secrets (no stored state reaches a result), cannot change
the state of a running plugin process (only a process with empty memory
reads a state key), and cannot plant a token that another client then uses
(an entry is restored only for the client whose request proves the consumer
secret the entry was made with). When it is the first to reach a fresh
plugin process, its state stands in for the stored one: the other clients
are then unknown and sign in again (denial, not disclosure).

Runs inside scripts/with-account-service and scripts/with-signond.

    trust_scenario.py PATH/TO/kestauth-client
"""

import json
import sys
import unittest

import signin_scenario as base
from scenariotools import control, counter, hmac_sha1_signature, replace_plugin_processes, stored_keys, stored_value

VICTIMS = ("demo-app", "mail-app")
ATTACKER = "evil-app"
base.APPS[ATTACKER] = "evil-secret"
GUESSED_SECRET = "guessed-mail-secret"
SIGNATURE_BASE = "GET&https%3A%2F%2Fmail.example%2Finbox&n%3D1"
FORGED = {}  # made by the attacker in test_00: its state blob, the token it planted


def state_key(identity):
    """The plugin's state key, as the daemon's store shows it."""
    keys = [key for key in stored_keys(identity) if key != "ManualLoginTimeInSecondsSinceEpoch"]
    assert len(keys) == 1, keys
    return keys[0]


def expected_signature(app, token):
    """HMAC-SHA1 with the client's consumer secret and the token secret the
    service issued with TOKEN."""
    secret = next(entry["secret"] for entry in control("tokens") if entry["token"] == token)
    return hmac_sha1_signature(base.APPS[app], secret, SIGNATURE_BASE)


class Trust(base.ClientSteps, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        control("reset", {})
        control("consumers", {"key": ATTACKER, "secret": base.APPS[ATTACKER]})
        cls.identity = cls.create_identity(base.DEMO["UserName"])

    def signed_in(self, app, **keys):
        answer = self.sign_in(app, **keys)
        self.assertEqual(answer.status, 0, answer)
        return answer.result["Token"]

    def victims_sign_in(self):
        return {app: self.signed_in(app, manual=app == "demo-app") for app in VICTIMS}

    def assert_holds_nothing_of_the_victims(self, answer):
        text = json.dumps(answer.result if answer.status == 0 else answer.error)
        self.assertNotIn(state_key(self.identity), text)
        for entry in control("tokens"):
            if entry["consumer"] != ATTACKER:
                self.assertNotIn(entry["token"], text)
                self.assertNotIn(entry["secret"], text)
        for app in VICTIMS:
            self.assertNotIn(base.APPS[app], text)

    def test_00_the_attacker_makes_a_state_with_a_token_for_another_client(self):
        # Well-formed state, made by the plugin itself on an identity of the
        # attacker's: an entry for its own client, and one for the mail
        # client under a secret the attacker chose, holding a token the
        # attacker knows (the service is told that secret for the occasion).
        scratch = self.create_identity(base.DEMO["UserName"])
        control("consumers", {"key": "mail-app", "secret": GUESSED_SECRET})
        try:
            self.expect_result("initialise", app="mail-app", secret=GUESSED_SECRET, identity=scratch,
                               ServerUrlValue=base.LOCAL_EMULATOR)
            planted = self.process("signIn", app="mail-app", secret=GUESSED_SECRET, identity=scratch,
                                   ServerUrlValue=base.LOCAL_EMULATOR, **base.DEMO)
        finally:
            control("consumers", {"key": "mail-app", "secret": base.APPS["mail-app"]})
        self.assertEqual(planted.status, 0, planted)
        own = self.sign_in(ATTACKER, identity=scratch)
        self.assertEqual(own.status, 0, own)
        FORGED.update(blob=stored_value(scratch, state_key(scratch)), planted=planted.result["Token"],
                      own=own.result["Token"])
        self.assertTrue(FORGED["blob"])

    def test_01_no_answer_carries_the_stored_state(self):
        self.victims_sign_in()
        self.signed_in(ATTACKER)
        table = [("initialise", {"ServerUrlValue": base.LOCAL_EMULATOR}), ("token", {}), ("userId", {}),
                 ("loginIdentifier", {}), ("emailAddress", {}), ("zuaAccountId", {"ZuaIdHashRequestType": 2}),
                 ("serverUTCTime", {}), ("timeSinceLastManualLogin", {}),
                 ("signature", {"SignatureBaseString": SIGNATURE_BASE}), ("privateMechanism_ensureToken", {})]
        for mechanism, keys in table:
            with self.subTest(mechanism):
                self.assert_holds_nothing_of_the_victims(self.process(mechanism, app=ATTACKER, **keys))
        # A victim's key with a wrong secret: refused by a running process
        # (603); unknown to a fresh one (602), which keeps the victim's entry.
        token = self.expect_result("token", app="demo-app")["Token"]
        for replaced, code in ((False, 603), (True, 602)):
            if replaced:
                replace_plugin_processes()
            refused = self.process("token", app="demo-app", secret=base.APPS[ATTACKER])
            self.assertEqual(refused.error, code, refused)
        self.assertEqual(self.expect_result("token", app="demo-app")["Token"], token)

    def test_02_a_running_process_ignores_a_sent_state(self):
        tokens = self.victims_sign_in()
        sign_ins = counter("signIn")
        for blob in (FORGED["blob"], b"\x00not a state"):
            answer = self.process("token", app=ATTACKER, **{state_key(self.identity): blob})
            self.assertEqual(answer.status, 0, answer)
            self.assertNotEqual(answer.result["Token"], FORGED["own"])
            self.assert_holds_nothing_of_the_victims(answer)
        for replaced in (False, True):  # neither memory nor the store took it
            if replaced:
                replace_plugin_processes()
            for app, token in tokens.items():
                self.assertEqual(self.expect_result("token", app=app)["Token"], token)
        self.assertEqual(counter("signIn"), sign_ins)

    def test_03_a_sent_state_in_a_fresh_process_affects_only_its_sender(self):
        # The attacker's request is the first a fresh process gets. Its
        # state cannot give a victim the planted token: the victims' proofs
        # do not match, so they are unknown and sign in again.
        table = [("forged", FORGED["blob"], 602), ("malformed", b"\x00not a state", None)]
        for name, blob, victims_get in table:
            with self.subTest(name):
                tokens = self.victims_sign_in()
                replace_plugin_processes()
                sent = self.process("token", app=ATTACKER, **{state_key(self.identity): blob})
                self.assert_holds_nothing_of_the_victims(sent)
                if name == "forged":  # the attacker's own entry is the one it made
                    self.assertEqual(sent.result["Token"], FORGED["own"], sent)
                for app in VICTIMS:
                    answer = self.process("token", app=app)
                    if victims_get is not None:
                        self.assertEqual(answer.error, victims_get, answer)
                    if answer.status == 0:  # a malformed state may be no state at all
                        self.assertEqual(answer.result["Token"], tokens[app])
                        continue
                    token = self.signed_in(app)
                    self.assertNotIn(token, (FORGED["planted"], tokens[app]))
                    signature = self.expect_result("signature", app=app, SignatureBaseString=SIGNATURE_BASE)
                    self.assertEqual(signature["Signature"], expected_signature(app, token))

    def test_04_a_refused_first_request_costs_nobody_their_state(self):
        # Victims signed in, the process replaced, then a refused request
        # first: every victim still gets its own token back.
        table = [("no consumer key", "", "x"), ("no secret", "demo-app", ""), ("wrong secret", "demo-app", "wrong"),
                 ("unknown client", "unknown-app", "x"), ("attacker", ATTACKER, "not-its-secret")]
        for name, app, secret in table:
            with self.subTest(name):
                tokens = self.victims_sign_in()
                sign_ins = counter("signIn")
                replace_plugin_processes()
                self.assertIsNotNone(self.process("token", app=app, secret=secret).error)
                for victim, token in tokens.items():
                    self.assertEqual(self.expect_result("token", app=victim)["Token"], token)
                self.assertEqual(counter("signIn"), sign_ins)

if __name__ == "__main__":
    base.CLIENT = sys.argv.pop(1)
    unittest.main(verbosity=2)
