"""Account management through the real signond: registration, profile, user
name, password change and recovery, security question, device information.

Runs like signin_scenario.py, inside scripts/with-account-service and
scripts/with-signond; every request is a separate kestauth-client process.
The daemon fixes a stored identity's user name, so each account has its own
identity.

    account_scenario.py PATH/TO/kestauth-client
"""

import base64
import json
import struct
import subprocess
import sys
import unittest

import signin_scenario as base
from signin_scenario import LOCAL_EMULATOR, control

APP, SECRET = "demo-app", "demo-secret"


def utf16(text):
    return text.encode("utf-16-be")


def qt_strings(data):
    """Reads Qt 4.8 stream strings (32-bit byte count, UTF-16BE) to the end."""
    strings, at = [], 0
    while at < len(data):
        (size,) = struct.unpack(">I", data[at:at + 4])
        at += 4
        if size == 0xFFFFFFFF:
            strings.append(None)
            continue
        strings.append(data[at:at + size].decode("utf-16-be"))
        at += size
    return strings


class Accounts(unittest.TestCase):
    identities = {}

    def identity(self, login):
        if login not in self.identities:
            self.identities[login] = base.Scenario.create_identity(login)
        return self.identities[login]

    def process(self, mechanism, login, *extra, secret=SECRET, **keys):
        request = {"ConsumerKey": APP, "ConsumerSecret": secret}
        request.update(keys)
        arguments = [base.typed(k, v) for k, v in request.items() if v is not None]
        completed = subprocess.run([base.CLIENT, "process", "--identity", str(self.identity(login)), *extra,
                                    mechanism, *arguments], capture_output=True, text=True, timeout=120)
        self.assertIn(completed.returncode, (0, 1), completed.stderr)
        return base.Answer(completed.returncode, json.loads(completed.stdout))

    def ok(self, mechanism, login, *extra, **keys):
        answer = self.process(mechanism, login, *extra, **keys)
        self.assertEqual(answer.status, 0, answer)
        self.assertEqual(answer.result["ConsumerKey"], APP)
        return answer.result

    def fails(self, code, mechanism, login, *extra, **keys):
        answer = self.process(mechanism, login, *extra, **keys)
        self.assertEqual(answer.error, code, answer)

    def register(self, login, password, fields):
        return self.process("privateMechanism_registerAccount", login, "--registration",
                            f"password={password}," + fields, ServerUrlValue=LOCAL_EMULATOR,
                            UserName=login, Secret=password)

    def sign_in(self, login, password):
        return self.process("signIn", login, ServerUrlValue=LOCAL_EMULATOR, UserName=login, Secret=password,
                            ManualSignIn=True)

    # In name order; the emulator and the plugin processes keep their state.

    def test_01_register_with_a_captcha_answer(self):
        control("reset", {})
        captcha = control("captchas", {"text": "ab3d"})
        registered = self.register("newbie", "newbie-pw",
                                   f"user=newbie,email=newbie@example.com,captcha=AB3D,captcha-id={captcha['captchaId']},"
                                   "first-name=Nina,last-name=Newman,birth=1990-05-17,gender=female,language=fi,country=FI")
        self.assertEqual(registered.status, 0, registered)
        result = registered.result
        self.assertEqual(result["MechanismType"], 114)
        self.assertEqual(result["UserId"], "newbie")
        self.assertEqual(result["LoginId"], "newbie")
        self.assertEqual(result["EmailAddress"], "newbie@example.com")
        self.assertTrue(result["Token"])
        self.assertTrue(result["ZuaAccountId"])
        self.assertNotIn("Secret", result)  # the daemon keeps passwords to itself
        # Signed in and with every term accepted: the token is there for the client.
        self.assertEqual(self.ok("token", "newbie")["Token"], result["Token"])
        self.assertEqual(control("accounts/newbie")["firstName"], "Nina")

    def test_02_registration_errors(self):
        captcha = control("captchas", {"text": "ab3d"})
        wrong = self.register("wrong-captcha", "pw",
                              f"user=wrong-captcha,captcha=nope,captcha-id={captcha['captchaId']}")
        self.assertEqual(wrong.error, 517, wrong)  # invalidCaptcha
        taken = self.register("taken", "pw", "user=newbie,service-tag=device-tag")
        self.assertEqual(taken.error, 512, taken)  # user name reserved
        self.assertEqual(self.register("no-proof", "pw", "user=no-proof").error, 611)
        self.assertEqual(self.register("no-name", "pw", "captcha=x").error, 1001)
        # A record cut short never reaches the service.
        cut = self.process("privateMechanism_registerAccount", "cut", ServerUrlValue=LOCAL_EMULATOR,
                           RegistrationData=None, **{"RegistrationData:bytes": base64.b64encode(b"\0\0\0\x10ab").decode()})
        self.assertEqual(cut.error, 1001, cut)
        self.assertEqual(control("counters")["operations"].get("registerAccount", 0), 3)

    def test_03_register_with_a_service_tag_and_sign_in(self):
        registered = self.register("tagged@example.com", "tag-pw", "email=tagged@example.com,service-tag=device-tag")
        self.assertEqual(registered.status, 0, registered)
        self.assertEqual(registered.result["MechanismType"], 114)
        signed_in = self.sign_in("tagged@example.com", "tag-pw")
        self.assertEqual(signed_in.status, 0, signed_in)
        self.assertEqual(signed_in.result["EmailAddress"], "tagged@example.com")

    def test_04_download_profile(self):
        self.assertEqual(self.sign_in("newbie", "newbie-pw").status, 0)
        result = self.ok("privateMechanism_downloadProfile", "newbie")
        self.assertEqual(result["MechanismType"], 108)
        profile = base64.b64decode(result["DownloadedProfile"]["bytes"])
        for text in ("newbie", "newbie@example.com", "Nina", "Newman"):
            self.assertIn(utf16(text), profile)

    def test_05_set_user_name(self):
        # An account made without a user name gets one, once.
        control("accounts", {"email": "nameless@example.com", "password": "nameless-pw", "username": ""})
        self.assertEqual(self.sign_in("nameless@example.com", "nameless-pw").status, 0)
        self.fails(1001, "setUserId", "nameless@example.com")
        self.assertEqual(self.ok("setUserId", "nameless@example.com", NewUserName="named")["MechanismType"], 15)
        self.assertEqual(self.ok("userId", "nameless@example.com")["UserId"], "named")
        self.assertEqual(control("accounts/nameless@example.com")["username"], "named")
        self.fails(608, "setUserId", "nameless@example.com", NewUserName="again")

    def test_06_change_password(self):
        self.fails(614, "privateMechanism_changepassword", "newbie", OldPassword="not-it", NewPassword="x",
                   Secret="newbie-pw")
        self.fails(1001, "privateMechanism_changepassword", "newbie", OldPassword="newbie-pw", Secret="newbie-pw")
        changed = self.ok("privateMechanism_changepassword", "newbie", OldPassword="newbie-pw",
                          NewPassword="newbie-pw-2", Secret="newbie-pw")
        self.assertEqual(changed["MechanismType"], 103)
        self.assertEqual(self.sign_in("newbie", "newbie-pw").error, 504)
        self.assertEqual(self.sign_in("newbie", "newbie-pw-2").status, 0)

    def test_07_security_question(self):
        update = base64.b64encode(struct.pack(">I", 2) + utf16("2") + struct.pack(">I", 6) + utf16("Rex")).decode()
        result = self.ok("privateMechanism_updateSecurityQuestion", "newbie", **{"UpdateSecurityQuestion:bytes": update})
        self.assertEqual(result["MechanismType"], 111)
        self.assertEqual(control("accounts/newbie")["passwordQuestion"], "2")
        retrieved = self.ok("privateMechanism_retrieveSecurityQuestion", "newbie", SecurityToken="any")
        self.assertEqual(retrieved["MechanismType"], 110)
        question_id, text, user = qt_strings(base64.b64decode(retrieved["RetrievedSecurityQuestion"]["bytes"]))
        self.assertEqual((question_id, user), ("2", "newbie"))
        self.assertTrue(text)

    def test_08_recover_the_password(self):
        # A user who forgot the password: a client that knows the plugin but
        # holds no token, on the account's own identity.
        self.assertEqual(self.ok("privateMechanism_signOut", "newbie")["MechanismType"], 101)
        self.ok("initialise", "newbie", ServerUrlValue=LOCAL_EMULATOR)
        self.fails(504, "privateMechanism_resetPassword", "newbie", SecurityToken="t", SecurityAnswer="Cat",
                   NewPassword="newbie-pw-3")
        self.fails(1001, "privateMechanism_resetPassword", "newbie", SecurityToken="t", NewPassword="newbie-pw-3")
        question = self.ok("privateMechanism_retrieveSecurityQuestion", "newbie", SecurityToken="t")
        self.assertEqual(question["MechanismType"], 110)
        reset = self.ok("privateMechanism_resetPassword", "newbie", SecurityToken="t", SecurityAnswer="rex",
                        NewPassword="newbie-pw-3")
        self.assertEqual(reset["MechanismType"], 102)
        self.assertEqual(self.sign_in("newbie", "newbie-pw-2").error, 504)
        self.assertEqual(self.sign_in("newbie", "newbie-pw-3").status, 0)

    def test_09_device_information(self):
        result = self.ok("privateMechanism_updateDeviceInfo", "newbie")
        self.assertEqual(result["MechanismType"], 115)
        devices = control("accounts/newbie")["devices"]
        self.assertEqual(len(devices), 1, devices)
        self.assertEqual(set(devices[0]), {"mobilePhoneSerialNumber", "mcc", "mnc", "hashedMSIN"})

    def test_10_confirm_only_mechanisms(self):
        before = control("counters")["total"]
        for mechanism, kind in (("privateMechanism_updateMarketingConsent", 104),
                                ("privateMechanism_retrieveMarketingConsent", 105),
                                ("privateMechanism_updateProfile", 109),
                                ("privateMechanism_retrieveContactInfo", 112),
                                ("privateMechanism_updateContactInfo", 113)):
            self.assertEqual(self.ok(mechanism, "newbie")["MechanismType"], kind, mechanism)
        self.assertEqual(control("counters")["total"], before)

    def test_11_client_checks(self):
        self.fails(601, "privateMechanism_downloadProfile", "newbie", secret="")
        self.fails(602, "privateMechanism_downloadProfile", "newbie", ConsumerKey="stranger")
        self.fails(603, "privateMechanism_downloadProfile", "newbie", secret="wrong")
        self.fails(603, "privateMechanism_registerAccount", "newbie", secret="wrong")
        self.ok("initialise", "fresh@example.com", ServerUrlValue=LOCAL_EMULATOR)
        self.fails(604, "privateMechanism_downloadProfile", "fresh@example.com")

    def test_11a_queries_while_registering(self):
        self.ok("initialise", "someone-new", ServerUrlValue=LOCAL_EMULATOR)
        taken = self.ok("privateMechanism_checkUserNameAvailability", "someone-new", NewUserName="newbie")
        self.assertEqual(taken["MechanismType"], 116)
        self.assertFalse(taken["UserNameAvailable"])
        self.assertTrue(taken["UserNameSuggestions"])
        self.assertTrue(self.ok("privateMechanism_checkUserNameAvailability", "someone-new",
                                NewUserName="free-name")["UserNameAvailable"])
        listed = self.ok("privateMechanism_retrieveSecurityQuestionList", "someone-new", RequestLanguage="de")
        self.assertEqual(listed["MechanismType"], 117)
        self.assertEqual(listed["SecurityQuestionIds"], ["1", "2", "3", "4"], listed)
        self.assertEqual(len(listed["SecurityQuestionTexts"]), 4, listed)
        self.assertNotIn("", listed["SecurityQuestionTexts"])

    def test_12_service_failures_end_the_request(self):
        # A refused answer and one that does not parse: one error each.
        control("faults", {"operation": "downloadProfile", "times": 1, "error": {"errorCode": "generalError"}})
        self.assertEqual(self.process("privateMechanism_downloadProfile", "newbie").status, 1)
        control("faults", {"operation": "downloadProfile", "times": 1, "malformed": True})
        self.fails(1004, "privateMechanism_downloadProfile", "newbie")
        control("faults", {"operation": "setUserName", "times": 1, "drop": "close"})
        self.assertEqual(self.process("setUserId", "fresh@example.com").status, 1)
        control("faults", method="DELETE")
        self.assertEqual(self.ok("privateMechanism_downloadProfile", "newbie")["MechanismType"], 108)


if __name__ == "__main__":
    base.CLIENT = sys.argv.pop(1)
    unittest.main(verbosity=2)
