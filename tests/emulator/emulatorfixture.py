"""Starts the account-service emulator on free ports and talks to it like the client does."""

import base64
import hashlib
import http.client
import json
import os
import shutil
import ssl
import subprocess
import tempfile
import time
import uuid
import xml.etree.ElementTree as ElementTree
from urllib.parse import quote
from xml.sax.saxutils import escape

from oauthlib.oauth1 import Client

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL_DIR = os.path.join(ROOT, "tools", "account-service")
EMULATOR = os.path.join(TOOL_DIR, "account-service")
NS = "{http://account.kest.example/schemas/rest/v1_0}"
SCHEMA = "http://account.kest.example/schemas/rest/v1_0"
FORM = "application/x-www-form-urlencoded"

DEMO = ("demo-app", "demo-secret")
DEMO_USER = ("demo@example.com", "demo-password")


class Emulator:
    """One emulator process with its own state directory."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="kest-emulator-test-")
        ready = os.path.join(self.dir, "ready.json")
        self.log = open(os.path.join(self.dir, "emulator.log"), "w")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", EMULATOR, "--port", "0", "--control-port", "0",
             "--state-dir", self.dir, "--ready-file", ready],
            stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while not os.path.exists(ready):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("the emulator did not start; see its log")
            time.sleep(0.02)
        with open(ready) as f:
            self.info = json.load(f)
        self.port = self.info["port"]
        self.tls = ssl.create_default_context(cafile=self.info["ca"])

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    # The control interface

    def control(self, method, path, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.info["controlPort"], timeout=10)
        try:
            conn.request(method, "/_control/" + path,
                         body=json.dumps(body) if body is not None else None)
            response = conn.getresponse()
            data = json.loads(response.read() or b"null")
            if response.status != 200:
                raise AssertionError("control %s %s: %s" % (method, path, data))
            return data
        finally:
            conn.close()

    # The service

    def connect(self):
        return http.client.HTTPSConnection("localhost", self.port, context=self.tls, timeout=10)


def signed_headers(path, verb, xml=None, consumer=DEMO, token=None, timestamp=None, nonce=None,
                   sign_uri=None):
    """Headers and body of a request signed with oauthlib's client.

    The service signs over scheme, host and path without the port, with the method POST.
    """
    body = "XMLContent=" + quote(xml, safe="~") if xml else None
    client = Client(consumer[0], client_secret=consumer[1],
                    resource_owner_key=token[0] if token else None,
                    resource_owner_secret=token[1] if token else None,
                    timestamp=str(timestamp) if timestamp is not None else None,
                    nonce=nonce or "{%s}" % uuid.uuid4())
    uri = sign_uri or "https://localhost/rest/1.0/" + path
    headers = {"Content-Type": FORM} if body else {}
    _, headers, body = client.sign(uri, http_method="POST", body=body, headers=headers)
    headers = dict(headers, **{"rest-verb": verb, "Accept-Language": "en", "Content-Type": FORM})
    return headers, body


def send(conn, path, verb, xml=None, headers=None, body=None, **signing):
    """POSTs a signed request; returns (status, headers dict, body text)."""
    if headers is None:
        headers, body = signed_headers(path, verb, xml, **signing)
    conn.request("POST", "/rest/1.0/" + path, body=body, headers=headers)
    response = conn.getresponse()
    data = response.read().decode("utf-8")
    return response.status, dict(response.getheaders()), data


def parse(text):
    """The document's root with namespace-free tags."""
    root = ElementTree.fromstring(text)
    for element in root.iter():
        element.tag = element.tag.replace(NS, "")
    return root


def error_code(text):
    return parse(text).findtext("errorCode")


def b64sha1(data):
    return base64.b64encode(hashlib.sha1(data).digest()).decode()


def sign_in_document(login, password, created, nonce=None):
    """The sign-in body as the client writes it: the digest hashes the validator, not the password."""
    nonce = nonce or "{%s}" % uuid.uuid4()
    validator = b64sha1(("/accounts/%s/" % login).encode() + password.encode())
    digest = b64sha1((nonce + str(created) + validator).encode())
    return ('<?xml version="1.0" encoding="UTF-8"?><tokenCreationRequest xmlns="%s"><digestAuth>'
            "<username>%s</username><nonce>%s</nonce><created>%s</created><digest>%s</digest>"
            "</digestAuth><checkTerms>true</checkTerms></tokenCreationRequest>"
            % (SCHEMA, escape(login), nonce, created, digest))


def document(root, inner=""):
    return '<?xml version="1.0" encoding="UTF-8"?><%s xmlns="%s">%s</%s>' % (root, SCHEMA, inner, root)


def sign_in(conn, user=DEMO_USER, consumer=DEMO):
    """Signs in; returns (token, token secret, account id)."""
    status, _, text = send(conn, "tokens", "POST", sign_in_document(user[0], user[1], int(time.time())),
                           consumer=consumer)
    if status != 200:
        raise AssertionError("sign-in failed: %s" % text)
    root = parse(text)
    return (root.findtext("tokenInfo/token"), root.findtext("tokenInfo/tokenSecret"),
            root.findtext("userInfo/accountId"))
