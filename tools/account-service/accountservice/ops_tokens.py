"""Sign-in, token refresh and token deletion."""

import base64
import hashlib
import hmac

from . import documents
from .errors import ServiceError
from .xmldocs import BodyError, E, document, required_text


def _b64sha1(data):
    return base64.b64encode(hashlib.sha1(data).digest()).decode("ascii")


def validator(login, password):
    """What the client derives from the password and hashes into its digest."""
    return _b64sha1(("/accounts/%s/" % login).encode("utf-8") + password.encode("utf-8"))


def digest_matches(digest, login, password, nonce, created, mode):
    secrets = {"validator": [validator(login, password)],
               "password": [password],
               "either": [validator(login, password), password]}[mode]
    return any(hmac.compare_digest(digest.encode("utf-8"),
                                   _b64sha1((nonce + created + s).encode("utf-8")).encode("ascii"))
               for s in secrets)


def sign_in(ctx):
    auth = ctx.root.find("digestAuth")
    if auth is None:
        raise BodyError("element digestAuth is missing")
    login = required_text(auth, "username")
    nonce = required_text(auth, "nonce")
    created = required_text(auth, "created")
    digest = required_text(auth, "digest")
    store = ctx.store
    account = store.account_by_login(login)
    if account is None or not digest_matches(digest, login, account["password"], nonce, created,
                                             store.settings["digestSecret"]):
        raise ServiceError("notAuthorized", "user name or password is wrong")
    try:
        created_at = int(created)
    except ValueError:
        raise BodyError("created is not a time stamp") from None
    if abs(created_at - ctx.server_now) > store.settings["timestampWindow"]:
        raise ServiceError("notAuthorized", "the digest was created %d s away from the server clock"
                           % round(created_at - ctx.server_now))
    if account["locked"]:
        raise ServiceError("accountLocked", "the account is locked")
    token = store.issue_token(account, ctx.consumer)
    return 200, document("tokenCreationResponse", [
        documents.token_info(token, ctx.offset),
        documents.user_info(account),
        E("termsInfo", documents.terms_flags(account)),
    ])


def _path_token(ctx):
    token = ctx.store.token(ctx.params["token"])
    if token is None or token.consumer != ctx.consumer:
        raise ServiceError("invalidAccessToken", "no such token for this consumer")
    if ctx.token is None or ctx.token.token != token.token:
        raise ServiceError("invalidAccessToken", "the request must be signed with the token it names")
    return token


def refresh_token(ctx):
    old = _path_token(ctx)
    account = ctx.store.account(old.account_id)
    if account is None:
        raise ServiceError("resourceNotFound", "the token's account no longer exists")
    ctx.store.revoke(old.token)
    token = ctx.store.issue_token(account, ctx.consumer)
    return 200, document("tokenRefreshResponse", [documents.token_info(token, ctx.offset)])


def delete_token(ctx):
    ctx.store.revoke(_path_token(ctx).token)
    return 200, ""


HANDLERS = {"signIn": sign_in, "refreshToken": refresh_token, "deleteToken": delete_token}
