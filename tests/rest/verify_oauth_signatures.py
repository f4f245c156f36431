#!/usr/bin/python3
"""Checks the Authorization headers of built requests with oauthlib.

The C++ tool given as the first argument prints the requests as JSON. For
each one oauthlib recomputes the signature from what goes on the wire (the
encoded URL, the form body, the OAuth header parameters, method POST) and
the secrets, as an RFC 5849 server would, and compares it with the header's.
"""
import json
import subprocess
import sys
from urllib.parse import urlparse

from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature, utils

REALM = "https://account.kest.example"


def check(case):
    problems = []
    headers = case["headers"]
    auth = headers["Authorization"]
    params = dict(utils.parse_authorization_header(auth))
    if params.get("realm") != REALM:
        problems.append("realm is %r" % params.get("realm"))
    if params.get("oauth_signature_method") != "HMAC-SHA1" or params.get("oauth_version") != "1.0":
        problems.append("method or version wrong")
    if headers.get("Content-Type") != "application/x-www-form-urlencoded":
        problems.append("content type wrong")
    has_token = "oauth_token" in params
    # A server keys with the token secret of the oauth_token it was sent.
    token_secret = case["token_secret"] if has_token else ""
    if has_token and not case["token_required"]:
        problems.append("token sent on a request that needs none")

    url = case["url"]
    collected = signature.collect_parameters(
        uri_query=urlparse(url).query, body=case["body"], headers={"Authorization": auth})
    base = signature.signature_base_string(
        "POST", signature.base_string_uri(url), signature.normalize_parameters(collected))

    request = Request(url, http_method="POST", body=case["body"], headers=headers)
    request.params = collected
    request.signature = params["oauth_signature"]
    if not signature.verify_hmac_sha1(request, case["consumer_secret"], token_secret):
        problems.append("signature does not verify")
    if base != case["our_base_string"]:
        problems.append("base strings differ:\n  oauthlib: %s\n  ours:     %s" % (base, case["our_base_string"]))
    if signature.sign_hmac_sha1(base, case["consumer_secret"], token_secret) != params["oauth_signature"]:
        problems.append("sign_hmac_sha1 gives another signature")
    return problems


def main():
    cases = json.loads(subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout)
    failed = 0
    for case in cases:
        problems = check(case)
        status = "FAIL" if problems else "PASS"
        print("%s: %s (%s)" % (status, case["name"], case["verb"]))
        for p in problems:
            print("    " + p)
        failed += bool(problems)
    if len(cases) < 10:
        print("FAIL: only %d cases" % len(cases))
        failed += 1
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
