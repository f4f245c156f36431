"""The account-service emulator over real TLS: request checks, operations, fault switches.

Run: /usr/bin/python3 -m unittest discover -s tests/emulator -v
"""

import base64
import calendar
import hashlib
import hmac
import http.client
import os
import shutil
import ssl
import subprocess
import time
import unittest
import uuid
from urllib.parse import quote, urlsplit

from emulatorfixture import (DEMO, DEMO_USER, FORM, TOOL_DIR, Emulator, document, error_code,
                             parse, send, sign_in, sign_in_document, signed_headers)


def setUpModule():
    global emulator
    emulator = Emulator()


def tearDownModule():
    emulator.stop()


class EmulatorTest(unittest.TestCase):
    def setUp(self):
        emulator.control("POST", "reset")
        self.conn = emulator.connect()

    def tearDown(self):
        self.conn.close()

    def call(self, path, verb, xml=None, token=None, consumer=DEMO, **kw):
        return send(self.conn, path, verb, xml, token=token, consumer=consumer, **kw)

    def assertError(self, result, code, status=None):
        got_status, _, text = result
        self.assertEqual(error_code(text), code, text)
        if status is not None:
            self.assertEqual(got_status, status)


def _enc(text):
    return quote(text.encode("utf-8"), safe="-._~")


def client_style_headers(url, xml, consumer, token=None, timestamp=None):
    """Signs exactly as the product's request layer does, written out by hand with hmac/hashlib:
    realm, a braced UUID nonce, "XMLContent" first, port left out, unencoded Base64 signature."""
    nonce = "{%s}" % uuid.uuid4()
    stamp = str(timestamp if timestamp is not None else int(time.time()))
    parts = urlsplit(url)
    params = {"oauth_consumer_key": consumer[0], "oauth_nonce": nonce, "oauth_timestamp": stamp,
              "oauth_signature_method": "HMAC-SHA1", "oauth_version": "1.0"}
    for pair in filter(None, parts.query.split("&")):
        name, _, value = pair.partition("=")
        params[name] = value
    if token:
        params["oauth_token"] = token[0]
    pstr = ("XMLContent=%s&" % _enc(xml) if xml else "") + \
        "&".join("%s=%s" % (_enc(k), _enc(v)) for k, v in sorted(params.items()))
    base = "POST&%s&%s" % (_enc("%s://%s%s" % (parts.scheme, parts.hostname, parts.path)), _enc(pstr))
    key = _enc(consumer[1]) + "&" + (_enc(token[1]) if token else "")
    signature = base64.b64encode(hmac.new(key.encode(), base.encode(), hashlib.sha1).digest()).decode()
    header = ('OAuth realm="https://account.kest.example", oauth_consumer_key="%s", oauth_nonce="%s", '
              'oauth_timestamp="%s", oauth_signature="%s", oauth_signature_method="HMAC-SHA1", '
              'oauth_version="1.0"' % (_enc(consumer[0]), _enc(nonce), stamp, signature))
    if token:
        header += ', oauth_token="%s"' % _enc(token[0])
    headers = {"Authorization": header, "Content-Type": FORM, "Accept-Language": "en"}
    return headers, ("XMLContent=" + _enc(xml) if xml else "")


class RequestChecks(EmulatorTest):
    def test_signed_sign_in_answers_token_document_with_date(self):
        status, headers, text = self.call(
            "tokens", "POST", sign_in_document(*DEMO_USER, created=int(time.time())))
        self.assertEqual(status, 200, text)
        root = parse(text)
        self.assertEqual(root.tag, "tokenCreationResponse")
        self.assertTrue(root.findtext("tokenInfo/token"))
        self.assertTrue(root.findtext("tokenInfo/tokenSecret"))
        self.assertEqual(root.findtext("tokenInfo/conditions/ttl"), "3600")
        self.assertRegex(root.findtext("tokenInfo/authenticationInfo/time"),
                         r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        self.assertEqual(root.findtext("userInfo/accountId"), "ACC-1000001")
        self.assertEqual(root.findtext("termsInfo/hasAcceptedTos"), "true")
        self.assertRegex(headers["Date"], r"^[A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT$")
        self.assertNotIn("rror", text)

    def test_accepts_the_client_signature_form(self):
        demo_token = sign_in(self.conn)
        base = "https://localhost:%d/rest/1.0/" % emulator.port
        cases = [
            ("sign-in body, consumer secret with reserved characters",
             "tokens", "POST", sign_in_document(*DEMO_USER, created=int(time.time())),
             ("odd-app", "s&cret=with/reserved chars~\u00fc"), None),
            ("query parameters in the base string",
             "services/kest?lang=en&country=GB&format=html", "GET", None, DEMO, None),
            ("token-signed request without body",
             "accounts/%s/profile" % demo_token[2], "GET", None, DEMO, demo_token[:2]),
            ("token-signed request with body",
             "terms/%s" % demo_token[2], "POST",
             document("termsUpdateRequest", "<hasAcceptedTos>true</hasAcceptedTos>"), DEMO, demo_token[:2]),
        ]
        for name, path, verb, xml, consumer, token in cases:
            with self.subTest(name):
                headers, body = client_style_headers(base + path, xml, consumer, token)
                headers["rest-verb"] = verb
                status, _, text = send(self.conn, path, verb, headers=headers, body=body)
                self.assertEqual(status, 200, text)

    def test_refuses_a_wrong_signature(self):
        token = sign_in(self.conn)
        profile = "accounts/%s/profile" % token[2]
        xml = sign_in_document(*DEMO_USER, created=int(time.time()))
        headers, body = signed_headers("tokens", "POST", xml)
        cases = [
            ("wrong consumer secret", dict(consumer=("demo-app", "guess"))),
            ("unknown consumer key", dict(consumer=("nobody", "demo-secret"))),
            ("signed over the port", dict(sign_uri="https://localhost:%d/rest/1.0/tokens" % emulator.port)),
            ("body changed after signing", dict(headers=headers, body=body.replace("true", "false"))),
        ]
        for name, kw in cases:
            with self.subTest(name):
                self.assertError(send(self.conn, "tokens", "POST", xml, **kw), "notAuthorized", 401)
        with self.subTest("wrong token secret"):
            self.assertError(self.call(profile, "GET", token=(token[0], "guess")), "notAuthorized", 401)
        with self.subTest("signed for another verb's base string"):
            headers, _ = signed_headers(profile, "GET", token=token[:2])
            headers["rest-verb"] = "DELETE"
            self.assertError(send(self.conn, profile, "DELETE", headers=headers),
                             "illegalRequestMethod", 405)

    def test_time_stamp_window_follows_the_service_clock(self):
        now = int(time.time())
        xml = lambda: sign_in_document(*DEMO_USER, created=int(time.time()))
        self.assertEqual(self.call("tokens", "POST", xml(), timestamp=now - 250)[0], 200)
        self.assertError(self.call("tokens", "POST", xml(), timestamp=now - 400), "notAuthorized", 401)
        self.assertError(self.call("tokens", "POST", xml(), timestamp=now + 400), "notAuthorized", 401)

        emulator.control("POST", "clock", {"offset": 7200})
        status, headers, text = self.call("tokens", "POST", xml())
        self.assertError((status, headers, text), "notAuthorized", 401)
        self.assertAlmostEqual(_date(headers["Date"]) - time.time(), 7200, delta=5)
        # A client that re-synchronises from the Date header gets through.
        resync = int(time.time()) + 7200
        self.assertEqual(self.call("tokens", "POST", sign_in_document(*DEMO_USER, created=resync),
                                   timestamp=resync)[0], 200)

    def test_refuses_a_reused_nonce(self):
        nonce = "{%s}" % uuid.uuid4()
        self.assertEqual(self.call("securityquestions", "GET", nonce=nonce)[0], 200)
        self.assertError(self.call("securityquestions", "GET", nonce=nonce), "notAuthorized", 401)
        self.assertEqual(self.call("securityquestions", "GET", consumer=("mail-app", "mail-secret"),
                                   nonce=nonce)[0], 200)

    def test_transport_form(self):
        headers, _ = signed_headers("tokens", "POST")
        no_verb = dict(headers)
        del no_verb["rest-verb"]
        cases = [
            ("XMLContent missing", dict(headers=headers, body=""), "invalidMessageFormat", 400),
            ("XMLContent not XML", dict(xml="plain text"), "invalidMessageFormat", 400),
            ("wrong root element", dict(xml=document("captchaCreationRequest")), "invalidMessageFormat", 400),
            ("rest-verb missing", dict(headers=no_verb, body=""), "illegalRequestMethod", 405),
            ("verb not allowed on the resource", dict(verb="GET"), "illegalRequestMethod", 405),
        ]
        for name, kw, code, status in cases:
            with self.subTest(name):
                verb = kw.pop("verb", "POST")
                self.assertError(send(self.conn, "tokens", verb, **kw), code, status)
        with self.subTest("unknown resource"):
            self.assertError(self.call("nothing/here", "GET"), "invalidUrl", 404)
        with self.subTest("wire method other than POST"):
            headers, _ = signed_headers("securityquestions", "GET")
            self.conn.request("GET", "/rest/1.0/securityquestions", headers=headers)
            response = self.conn.getresponse()
            self.assertEqual(error_code(response.read()), "illegalRequestMethod")


class Tokens(EmulatorTest):
    def test_password_digest_and_account_states(self):
        now = int(time.time())
        cases = [
            ("wrong password", sign_in_document("demo@example.com", "nope", now), "notAuthorized"),
            ("unknown user", sign_in_document("who@example.com", "demo-password", now), "notAuthorized"),
            ("locked account", sign_in_document("locked@example.com", "locked-password", now), "accountLocked"),
            ("digest created long ago", sign_in_document(*DEMO_USER, created=now - 3600), "notAuthorized"),
        ]
        for name, xml, code in cases:
            with self.subTest(name):
                self.assertError(self.call("tokens", "POST", xml), code)
        with self.subTest("digest over the plain password is not what the client sends"):
            nonce = "{%s}" % uuid.uuid4()
            digest = base64.b64encode(hashlib.sha1((nonce + str(now) + "demo-password").encode()).digest())
            xml = sign_in_document(*DEMO_USER, created=now).split("<digestAuth>")[0] + (
                "<digestAuth><username>demo@example.com</username><nonce>%s</nonce><created>%d</created>"
                "<digest>%s</digest></digestAuth></tokenCreationRequest>" % (nonce, now, digest.decode()))
            self.assertError(self.call("tokens", "POST", xml), "notAuthorized")
        with self.subTest("terms pending"):
            status, _, text = self.call("tokens", "POST",
                                        sign_in_document("pending@example.com", "pending-password", now))
            self.assertEqual(status, 200)
            self.assertEqual(parse(text).findtext("termsInfo/hasAcceptedTos"), "false")

    def test_refresh_replaces_and_delete_removes_the_token(self):
        emulator.control("POST", "settings", {"tokenTtl": 302})
        token, secret, _ = sign_in(self.conn)
        status, _, text = self.call("tokens/" + token, "PUT", token=(token, secret))
        self.assertEqual(status, 200, text)
        root = parse(text)
        self.assertEqual(root.tag, "tokenRefreshResponse")
        self.assertEqual(root.findtext("tokenInfo/conditions/ttl"), "302")
        new = (root.findtext("tokenInfo/token"), root.findtext("tokenInfo/tokenSecret"))
        self.assertNotEqual(new[0], token)
        self.assertError(self.call("tokens/" + token, "PUT", token=(token, secret)), "invalidAccessToken", 401)
        other = sign_in(self.conn, consumer=("mail-app", "mail-secret"))
        self.assertError(self.call("tokens/" + other[0], "DELETE", token=new), "invalidAccessToken")

        status, _, text = self.call("tokens/" + new[0], "DELETE", token=new)
        self.assertEqual((status, text), (200, ""))
        tokens = [t["token"] for t in emulator.control("GET", "tokens")]
        self.assertEqual(tokens, [other[0]])

    def test_expired_token_is_refused_but_can_be_deleted(self):
        token, secret, account = sign_in(self.conn)
        emulator.control("POST", "tokens/expire", {"token": token})
        self.assertError(self.call("accounts/%s/profile" % account, "GET", token=(token, secret)),
                         "invalidAccessToken", 401)
        self.assertError(self.call("tokens/" + token, "PUT", token=(token, secret)), "invalidAccessToken")
        self.assertEqual(self.call("tokens/" + token, "DELETE", token=(token, secret))[0], 200)


class Operations(EmulatorTest):
    """Every operation answers in its documented form; state changes are visible afterwards."""

    def test_account_operations_of_the_signed_in_user(self):
        token, secret, account = sign_in(self.conn)
        tok = (token, secret)
        acc = "accounts/%s/" % account

        def ok(path, verb, xml=None, root=None):
            status, _, text = self.call(path, verb, xml, token=tok)
            self.assertEqual(status, 200, text)
            if root:
                self.assertEqual(parse(text).tag, root)
                return parse(text)
            return text

        profile = ok(acc + "profile", "GET", root="profileQueryResponse")
        self.assertEqual(profile.findtext("profile/firstName"), "Dana")
        self.assertEqual(profile.findtext("profile/dateOfBirth"), "1985-04-12Z")
        self.assertEqual(profile.findtext("profile/gender"), "FEMALE")
        self.assertEqual([s.text for s in profile.findall("services/service")], ["kest"])

        answer = ok(acc + "profile", "PUT", document("profileUpdateRequest",
                    "<username>dana&amp;co</username><userData/>"), root="profileUpdateResponse")
        self.assertEqual(answer.findtext("userProfile/username"), "dana&co")
        ok(acc + "profile", "PUT", document("profileUpdateRequest",
           "<userData><mobile></mobile><email>dana@example.com</email><language>fi</language>"
           "<firstName>Dana</firstName><lastName>Dee</lastName><gender>male</gender></userData>"))
        ok(acc + "profile", "PUT", document("profileUpdateRequest",
           "<userData><passwordQuestion>3</passwordQuestion><passwordAnswer>Dune</passwordAnswer></userData>"))
        ok(acc + "profile", "PUT", document("profileUpdateRequest",
           "<userData><password>%s</password></userData>" % base64.b64encode(b"new-password").decode()))
        marketing = ok(acc + "marketing", "PUT", document("marketingConsentUpdateRequest",
                       "<marketingConsent><email>true</email><mobile>false</mobile></marketingConsent>"),
                       root="marketingConsentQueryResponse")
        self.assertEqual(marketing.findtext("marketingConsent/email"), "true")
        ok(acc + "contacts", "PUT", document("contactsUpdateRequest",
           "<mobileContacts/><emailContacts><emailContact><emailAddress>x@example.com</emailAddress>"
           "<preferred>true</preferred></emailContact></emailContacts>"), root="contactsUpdateResponse")
        contacts = ok(acc + "contacts", "GET", root="contactsQueryResponse")
        self.assertEqual(contacts.findtext("emailContacts/emailContact/emailAddress"), "x@example.com")
        ok(acc + "devices", "POST", document("devicesUpdateRequest",
           "<deviceInformation><mobilePhoneSerialNumber>490154203237518</mobilePhoneSerialNumber>"
           "<mcc>244</mcc><mnc>05</mnc><hashedMSIN>abc=</hashedMSIN></deviceInformation>"))
        terms = ok("terms/" + account, "POST", document("termsUpdateRequest",
                   "<hasAcceptedTos>false</hasAcceptedTos>"), root="termsQueryResponse")
        self.assertEqual(terms.findtext("hasAcceptedTos"), "false")
        self.assertEqual(ok("terms/" + account, "GET", root="termsQueryResponse")
                         .findtext("hasAcceptedPrivacyPolicy"), "true")

        state = emulator.control("GET", "accounts/" + account)
        self.assertEqual((state["username"], state["email"], state["emailVerified"], state["gender"],
                          state["passwordQuestion"], state["password"], state["devices"][0]["mcc"]),
                         ("dana&co", "dana@example.com", False, "male", "3", "new-password", "244"))
        self.assertEqual(sign_in(self.conn, user=("dana&co", "new-password"))[2], account)

        with self.subTest("another account's resources"):
            self.assertError(self.call("accounts/ACC-1000002/profile", "GET", token=tok), "notAuthorized", 403)
        with self.subTest("update errors name the attribute"):
            status, _, text = self.call(acc + "profile", "PUT", document("profileUpdateRequest",
                                        "<userData><email>not-an-address</email></userData>"), token=tok)
            self.assertEqual(parse(text).findtext("profileUpdateError/attributeSyntaxError"), "email")
            status, _, text = self.call(acc + "profile", "PUT", document("profileUpdateRequest",
                                        "<username>admin</username><userData/>"), token=tok)
            self.assertEqual(parse(text).findtext("profileUpdateError/usernameReserved"), "admin")

    def test_registration_with_captcha(self):
        status, _, text = self.call("availability/demo@example.com", "GET")
        self.assertEqual(status, 409)
        self.assertEqual(len(parse(text).findall("userNameSuggestions/userNameSuggestion")), 3)
        self.assertNotIn("rror", text)
        self.assertEqual(self.call("availability/newcomer", "GET")[0], 200)

        captcha = parse(self.call("captchas", "POST", document(
            "captchaCreationRequest", "<width>120</width><height>40</height>"))[2])
        self.assertEqual(base64.b64decode(captcha.findtext("imageData"))[:8], b"\x89PNG\r\n\x1a\n")
        captcha_id = captcha.findtext("captchaId")
        answer = emulator.control("GET", "state")["captchas"][captcha_id]

        def registration(captcha_part, name="newcomer", email="new@example.com", born="1990-01-01"):
            return document("registrationRequest", captcha_part +
                            "<username>%s</username><userData><email>%s</email><password>%s</password>"
                            "<country>FI</country><dateOfBirth>%s</dateOfBirth></userData>"
                            "<marketingConsent><email>true</email><mobile>false</mobile>"
                            "<serviceId>RodUdurize</serviceId></marketingConsent>"
                            % (name, email, base64.b64encode(b"pw").decode(), born))

        cases = [
            ("wrong captcha answer", registration("<captchaId>%s</captchaId><imageText>WRONG</imageText>"
                                                  % captcha_id), "invalidCaptcha"),
            ("user name taken", registration("<serviceTag>tag</serviceTag>", name="admin"), "usernameReserved"),
            ("e-mail taken", registration("<serviceTag>tag</serviceTag>", email="demo@example.com"),
             "emailAddressReserved"),
            ("too young", registration("<serviceTag>tag</serviceTag>", born="2024-01-01"), "DISALLOWED"),
        ]
        for name, xml, expected in cases:
            with self.subTest(name):
                status, _, text = self.call("accounts", "POST", xml)
                self.assertGreaterEqual(status, 400)
                self.assertIn(expected, text)
        # The captcha was used up by the wrong answer: a new one is needed.
        captcha_id = parse(self.call("captchas", "POST", document(
            "captchaCreationRequest", "<width>10</width><height>10</height>"))[2]).findtext("captchaId")
        answer = emulator.control("GET", "state")["captchas"][captcha_id]
        status, _, text = self.call("accounts", "POST", registration(
            "<captchaId>%s</captchaId><imageText>%s</imageText>" % (captcha_id, answer.lower())))
        self.assertEqual(status, 200, text)
        root = parse(text)
        self.assertEqual(root.tag, "registrationResponse")
        self.assertEqual(root.findtext("userInfo/username"), "newcomer")
        account = emulator.control("GET", "accounts/newcomer")
        self.assertTrue(account["terms"]["hasAcceptedTos"])
        self.assertTrue(account["marketing"]["email"])
        self.assertEqual(sign_in(self.conn, user=("newcomer", "pw"))[2], account["accountId"])

    def test_public_queries(self):
        def get(path, verb="GET", xml=None, language="en"):
            headers, body = signed_headers(path, verb, xml)
            headers["Accept-Language"] = language
            status, _, text = send(self.conn, path, verb, headers=headers, body=body)
            self.assertEqual(status, 200, text)
            return parse(text) if text else None

        questions = get("securityquestions", language="de")
        self.assertEqual(questions.tag, "securityQuestionsResponse")
        self.assertEqual(questions.findtext("securityQuestion/securityQuestionText"),
                         "Wie hie\u00df Ihr erstes Haustier?")
        device = ("<mobilePhoneSerialNumber>356938035643809</mobilePhoneSerialNumber>"
                  "<mcc>244</mcc><mnc>05</mnc><hashedMSIN></hashedMSIN>")
        self.assertEqual(get("autodetection", "POST", document("autoDetectionRequest", device))
                         .findtext("preAccountId"), "PRE-3000001")
        self.assertEqual(get("consentqueryvariant", "POST", document("consentQueryVariantRequest", device))
                         .findtext("consentQueryVariant"), "pre-ticked")
        urls = get("services/kest?lang=de&country=DE&format=html")
        self.assertEqual(urls.tag, "serviceQueryResponse")
        self.assertIn("lang=de&country=DE", urls.findtext("extensions/privacyPolicyUrl"))
        self.assertIsNone(get("emailavailability/", "POST", document(
            "emailAvailabilityRequest", "<email>free@example.com</email><serviceTag>t</serviceTag>")))
        status, _, text = self.call("emailavailability/", "POST", document(
            "emailAvailabilityRequest", "<email>demo@example.com</email><serviceTag>t</serviceTag>"))
        self.assertIn("<detailedErrorCode>emailAddressReserved</detailedErrorCode>", text)

    def test_password_recovery(self):
        question = parse(self.call("simplifiedpasswordrecovery/demo@example.com/question", "GET")[2])
        self.assertEqual((question.tag, question.findtext("passwordQuestionId")),
                         ("simplifiedPasswordQuestionResponse", "1"))
        unknown = self.call("simplifiedpasswordrecovery/unknown@example.com/question", "GET")
        self.assertError(unknown, "resourceNotFound", 404)
        self.assertEqual(parse(unknown[2]).findtext("extensions/detailedErrorCode"), "userNotFound")
        sent = parse(self.call("simplifiedpasswordrecovery/demo@example.com/send", "POST", document(
            "simplifiedSendRecoveryMessageRequest", "<serviceTag>t</serviceTag><sendPlainToken/>"))[2])
        security_token = sent.findtext("securityToken")

        def change(inner):
            return self.call("simplifiedpasswordrecovery/demo@example.com/change", "PUT",
                             document("simplifiedChangePasswordRequest", inner))

        new = "<newPassword>%s</newPassword>" % base64.b64encode(b"reset-pw").decode()
        self.assertError(change("<securityToken>bogus</securityToken>" + new), "notAuthorized", 403)
        self.assertEqual(change("<securityToken>%s</securityToken>%s" % (security_token, new))[0], 200)
        self.assertEqual(change(new + "<passwordQuestionAnswer>rex</passwordQuestionAnswer>")[0], 200)
        self.assertEqual(sign_in(self.conn, user=("demo@example.com", "reset-pw"))[2], "ACC-1000001")
        self.call("simplifiedpasswordrecovery/demo@example.com/send", "POST", document(
            "simplifiedSendRecoveryMessageRequest", "<serviceTag>t</serviceTag><messageBody>Hi</messageBody>"))
        self.assertEqual(emulator.control("GET", "state")["outbox"][0]["to"], "demo@example.com")


class Terms(EmulatorTest):
    def test_acceptance_until_the_terms_are_accepted(self):
        accept = document("termsUpdateRequest", "<hasAcceptedTos>true</hasAcceptedTos>"
                          "<hasAcceptedServiceSpecificTos>true</hasAcceptedServiceSpecificTos>"
                          "<hasAcceptedPrivacyPolicy>true</hasAcceptedPrivacyPolicy>")
        # account -> terms still pending after each acceptance
        cases = {("pending@example.com", "pending-password"): ["false", "true"],
                 ("again@example.com", "again-password"): ["false", "false", "true"]}
        for user, rounds in cases.items():
            with self.subTest(user[0]):
                token, secret, account = sign_in(self.conn, user=user)
                for accepted in rounds[1:]:
                    status, _, text = self.call("terms/" + account, "POST", accept, token=(token, secret))
                    self.assertEqual(status, 200, text)
                    self.assertEqual(parse(text).findtext("hasAcceptedPrivacyPolicy"), accepted)
                state = emulator.control("GET", "accounts/" + account)
                self.assertEqual(state["termsAcceptances"], len(rounds) - 1)
                self.assertTrue(all(state["terms"].values()))

    def test_urls_per_country_and_language_from_settable_templates(self):
        emulator.control("POST", "services", {"kest": {
            "tosUrl": "https://t.example/{country}/{lang}/tos", "serviceUrl": "https://t.example/",
            "privacyPolicyUrl": "https://t.example/{country}/pp\"><b>x</b>"}})
        status, _, text = self.call("services/kest?lang=fr&country=CA&format=html", "GET")
        self.assertEqual(status, 200, text)
        urls = parse(text)
        self.assertEqual(urls.findtext("tosUrl"), "https://t.example/CA/fr/tos")
        self.assertEqual(urls.findtext("extensions/privacyPolicyUrl"), 'https://t.example/CA/pp"><b>x</b>')
        self.assertIsNone(urls.find("extensions/serviceSpecificTosUrl"))
        emulator.control("POST", "reset")
        self.assertIn("account.kest.example", emulator.control("GET", "services")["kest"]["tosUrl"])


class Faults(EmulatorTest):
    def test_fault_switches(self):
        questions = "/rest/1.0/securityquestions"
        cases = [
            ("error document", {"error": {"errorCode": "operationFailed", "errorText": "no",
                                          "detailedErrorCode": "smsSendingFailed"}},
             lambda s, h, t: (s, error_code(t), parse(t).findtext("extensions/detailedErrorCode")),
             (409, "operationFailed", "smsSendingFailed")),
            ("status without body", {"status": 401}, lambda s, h, t: (s, t), (401, "")),
            ("raw body", {"status": 200, "body": "<?xml version='1.0'?><x/>"},
             lambda s, h, t: t, "<?xml version='1.0'?><x/>"),
            ("malformed document", {"malformed": True},
             lambda s, h, t: (s, t.startswith("<?xml"), _well_formed(t)), (200, True, False)),
            ("oversized document", {"oversized": 2 * 1024 * 1024},
             lambda s, h, t: (len(t), _well_formed(t)), (2 * 1024 * 1024, True)),
            ("clock offset for one request", {"clockOffset": -3600},
             lambda s, h, t: (error_code(t), round((_date(h["Date"]) - time.time()) / 60)),
             ("notAuthorized", -60)),
        ]
        for name, rule, observe, expected in cases:
            with self.subTest(name):
                emulator.control("POST", "faults", dict(rule, path=questions, times=1))
                self.assertEqual(observe(*self.call("securityquestions", "GET")), expected)
                self.assertEqual(self.call("securityquestions", "GET")[0], 200, "the rule applies once")

    def test_delay_drop_and_rule_selection(self):
        emulator.control("POST", "faults", {"operation": "securityQuestionList", "delayMs": 300, "times": 1})
        started = time.monotonic()
        self.assertEqual(self.call("securityquestions", "GET")[0], 200)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)

        for kind in ("close", "reset", "partial"):
            with self.subTest(kind):
                emulator.control("POST", "faults", {"operation": "securityQuestionList", "drop": kind, "times": 1})
                with self.assertRaises((http.client.HTTPException, ConnectionError)):
                    self.call("securityquestions", "GET")
                self.conn.close()
                self.assertEqual(self.call("securityquestions", "GET")[0], 200)

        emulator.control("POST", "faults", {"operation": "refreshToken", "skip": 1,
                                            "error": {"errorCode": "generalError"}})
        token, secret, _ = sign_in(self.conn)
        status, _, text = self.call("tokens/" + token, "PUT", token=(token, secret))
        self.assertEqual(status, 200)
        new = parse(text)
        new = (new.findtext("tokenInfo/token"), new.findtext("tokenInfo/tokenSecret"))
        self.assertError(self.call("tokens/" + new[0], "PUT", token=new), "generalError", 500)
        self.assertError(self.call("tokens/" + new[0], "PUT", token=new), "generalError", 500)
        emulator.control("DELETE", "faults")
        self.assertEqual(self.call("tokens/" + new[0], "PUT", token=new)[0], 200,
                         "a fault answer leaves the service's state alone")

    def test_counters(self):
        emulator.control("DELETE", "counters")
        token = sign_in(self.conn)
        self.call("tokens/" + token[0], "PUT", token=token[:2])
        self.call("securityquestions", "GET", consumer=("demo-app", "wrong"))
        counters = emulator.control("GET", "counters")
        self.assertEqual(counters["total"], 3)
        self.assertEqual(counters["operations"], {"signIn": 1, "refreshToken": 1, "securityQuestionList": 1})
        self.assertEqual(counters["paths"]["/rest/1.0/tokens"], 1)
        self.assertEqual(counters["refused"], {"notAuthorized": 1})
        log = emulator.control("GET", "log")
        self.assertEqual([(e["operation"], e["type"], e["status"]) for e in log],
                         [("signIn", 1, 200), ("refreshToken", 2, 200), ("securityQuestionList", 6, 401)])


class TransportSwitches(EmulatorTest):
    def tearDown(self):
        emulator.control("POST", "transport", {"certificate": "valid", "listening": True})
        super().tearDown()

    def test_certificates_switched_at_run_time(self):
        cases = [("wrongHost", "Hostname mismatch"), ("expired", "certificate has expired")]
        # Not even the common name may say localhost: Qt 5 accepts a matching one.
        wrong = ssl._ssl._test_decode_cert(os.path.join(emulator.dir, "server-wrong-host.pem"))
        self.assertNotIn("localhost", repr((wrong["subject"], wrong["subjectAltName"])))
        for name, reason in cases:
            with self.subTest(name):
                self.assertEqual(self.call("securityquestions", "GET")[0], 200)
                kept = self.conn.sock
                view = emulator.control("POST", "transport", {"certificate": name})
                self.assertEqual(view["certificate"], name)
                # The connection kept alive from before is ended too.
                with self.assertRaises((http.client.HTTPException, ConnectionError, ssl.SSLError)):
                    self.call("securityquestions", "GET")
                self.assertIsNot(self.conn.sock, kept)
                self.conn.close()
                with self.assertRaises(ssl.SSLCertVerificationError) as refused:
                    self.call("securityquestions", "GET")
                self.assertIn(reason, str(refused.exception))
                self.conn.close()
                emulator.control("POST", "transport", {"certificate": "valid"})
                self.assertEqual(self.call("securityquestions", "GET")[0], 200, "back to the good one")

    def test_service_down_refuses_connections_then_listens_on_the_same_port(self):
        self.assertEqual(self.call("securityquestions", "GET")[0], 200)
        self.assertFalse(emulator.control("POST", "transport", {"listening": False})["listening"])
        with self.assertRaises((http.client.HTTPException, ConnectionError, ssl.SSLError)):
            self.call("securityquestions", "GET")       # the kept-alive connection ended
        self.conn.close()
        with self.assertRaises(ConnectionRefusedError):
            self.call("securityquestions", "GET")
        self.conn.close()
        emulator.control("POST", "reset")              # reset listens again
        self.assertEqual(emulator.control("GET", "transport"),
                         {"certificate": "valid", "listening": True,
                          "certificates": ["expired", "valid", "wrongHost"]})
        self.assertEqual(self.call("securityquestions", "GET")[0], 200)

    def test_bad_switches_are_refused(self):
        for body in ({"certificate": "selfSigned"}, {"listening": "no"}, {"port": 1}):
            with self.subTest(body), self.assertRaises(AssertionError):
                emulator.control("POST", "transport", body)


class Connection(EmulatorTest):
    def test_kept_alive_request_latency(self):
        timings = []
        for _ in range(20):
            started = time.perf_counter()
            self.assertEqual(self.call("securityquestions", "GET")[0], 200)
            timings.append((time.perf_counter() - started) * 1000)
        sock = self.conn.sock
        self.call("securityquestions", "GET")
        self.assertIs(self.conn.sock, sock, "the connection is kept alive")
        later = sorted(timings[1:])
        print("\nemulator latency: first request %.2f ms (TLS handshake included), "
              "kept-alive median %.2f ms, max %.2f ms" % (timings[0], later[len(later) // 2], later[-1]))

    @unittest.skipUnless(shutil.which("unshare") and shutil.which("curl"), "needs unshare and curl")
    def test_run_trusted_makes_the_ca_trusted_inside_only(self):
        url = "https://localhost:%d/rest/1.0/securityquestions" % emulator.port
        curl = ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-X", "POST", "-H", "rest-verb: GET", url]
        outside = subprocess.run(curl, capture_output=True, text=True)
        self.assertEqual(outside.returncode, 60, outside.stderr)    # certificate problem
        inside = subprocess.run([os.path.join(TOOL_DIR, "run-trusted"), "--ca", emulator.info["ca"], "--"]
                                + curl, capture_output=True, text=True)
        self.assertEqual((inside.returncode, inside.stdout), (0, "401"), inside.stderr)
        self.assertEqual(subprocess.run(curl, capture_output=True).returncode, 60, "nothing leaked out")


def _well_formed(text):
    try:
        parse(text)
        return True
    except Exception:
        return False


def _date(header):
    return calendar.timegm(time.strptime(header, "%a, %d %b %Y %H:%M:%S GMT"))


if __name__ == "__main__":
    unittest.main()
