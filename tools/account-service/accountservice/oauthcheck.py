"""Checks the OAuth 1.0 signature, time stamp and nonce of a request.

The client signs every request with the method "POST" (the wire method; the
real verb travels in the "rest-verb" header) over scheme, host and path of the
request URL (no port), the query parameters, the form field "XMLContent" and
the oauth_ parameters of the Authorization header. The signature is recomputed
here with python3-oauthlib.
"""

import logging
import threading
import time
import types

from oauthlib.common import safe_string_equals
from oauthlib.oauth1.rfc5849 import signature, utils

from .errors import ServiceError

FORM = "application/x-www-form-urlencoded"

log = logging.getLogger("account-service")


class NonceCache:
    """Nonces seen within the time-stamp window, per consumer key."""

    def __init__(self):
        self._seen = {}
        self._lock = threading.Lock()

    def use(self, consumer, nonce, keep_seconds):
        """False when the nonce was already used."""
        now = time.monotonic()
        with self._lock:
            if len(self._seen) > 10000:
                self._seen = {k: t for k, t in self._seen.items() if t > now}
            key = (consumer, nonce)
            if self._seen.get(key, 0) > now:
                return False
            self._seen[key] = now + keep_seconds
            return True

    def clear(self):
        with self._lock:
            self._seen.clear()


def authorization_params(request):
    value = request.header("authorization")
    if not value or not value.lower().startswith("oauth "):
        raise ServiceError("notAuthorized", "the request carries no OAuth Authorization header")
    try:
        params = {k: utils.unescape(v) for k, v in utils.parse_authorization_header(value)}
    except (ValueError, TypeError):
        raise ServiceError("notAuthorized", "the OAuth Authorization header cannot be read") from None
    for name in ("oauth_consumer_key", "oauth_nonce", "oauth_timestamp",
                 "oauth_signature", "oauth_signature_method"):
        if not params.get(name):
            raise ServiceError("notAuthorized", "the OAuth parameter %s is missing" % name)
    if params["oauth_signature_method"] != "HMAC-SHA1":
        raise ServiceError("notAuthorized", "only HMAC-SHA1 signatures are accepted")
    if params.get("oauth_version", "1.0") != "1.0":
        raise ServiceError("notAuthorized", "only OAuth version 1.0 is accepted")
    return params


def host_name(host_header):
    """The host of a Host header without its port, in lower case."""
    if host_header.startswith("[") and "]" in host_header:
        return host_header[:host_header.index("]") + 1].lower()
    return host_header.split(":")[0].lower()


def signature_base(request):
    """The base string the client must have signed, built with oauthlib."""
    body = request.body_text if request.header("content-type", "").split(";")[0].strip() == FORM else None
    params = signature.collect_parameters(
        uri_query=request.query, body=body or None,
        headers={"Authorization": request.header("authorization")},
        exclude_oauth_signature=True)
    # The path exactly as on the request line, escapes and all (RFC 5849,
    # 3.4.1.2): the client signs what it sends.
    base_uri = "https://%s%s" % (host_name(request.header("host", "")), request.path)
    return signature.signature_base_string("POST", base_uri, signature.normalize_parameters(params))


class OAuthChecker:
    def __init__(self, store, nonces):
        self.store = store
        self.nonces = nonces

    def check(self, request, server_now, token_required, allow_expired_token=False):
        """Returns (consumer key, Token or None); raises ServiceError when refused."""
        params = authorization_params(request)
        consumer = params["oauth_consumer_key"]
        with self.store.lock:
            consumer_secret = self.store.consumers.get(consumer)
            token_value = params.get("oauth_token")
            token = self.store.token(token_value) if token_value else None
        if consumer_secret is None:
            raise ServiceError("notAuthorized", "unknown consumer key")
        if token_value and (token is None or token.consumer != consumer):
            raise ServiceError("invalidAccessToken", "the access token is not known for this consumer")
        if token_required and token is None:
            raise ServiceError("invalidAccessToken", "this operation needs an access token")

        base = signature_base(request)
        keys = types.SimpleNamespace(client_secret=consumer_secret,
                                     resource_owner_secret=token.secret if token else "")
        expected = signature.sign_hmac_sha1_with_client(base, keys)
        if not safe_string_equals(expected, params["oauth_signature"]):
            log.debug("signature mismatch; base string %s", base)
            raise ServiceError("notAuthorized", "the OAuth signature does not match")

        window = self.store.settings["timestampWindow"]
        try:
            stamp = int(params["oauth_timestamp"])
        except ValueError:
            raise ServiceError("notAuthorized", "the OAuth time stamp is not a number") from None
        if abs(stamp - server_now) > window:
            raise ServiceError("notAuthorized", "the OAuth time stamp is %d s away from the server clock"
                               % round(stamp - server_now))
        if not self.nonces.use(consumer, params["oauth_nonce"], 2 * window + 60):
            raise ServiceError("notAuthorized", "the OAuth nonce was already used")
        if token is not None and token.expired() and not allow_expired_token:
            raise ServiceError("invalidAccessToken", "the access token has expired")
        return consumer, token
