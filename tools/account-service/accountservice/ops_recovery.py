"""Password recovery for a user who cannot sign in."""

import secrets
import time

from .errors import ServiceError
from .ops_public import check_captcha_or_tag, decode_password, question_text
from .xmldocs import E, child_text, document

RECOVERY_LIFETIME = 3600


def _account(ctx, key):
    account = ctx.store.account_by_login(ctx.params[key])
    if account is None:
        raise ServiceError("resourceNotFound", "no such user", detailed="userNotFound")
    return account


def send_reset_message(ctx):
    account = _account(ctx, "recoveryId")
    check_captcha_or_tag(ctx, ctx.root)
    security_token = secrets.token_hex(8)
    ctx.store.recovery_tokens[security_token] = {
        "accountId": account["accountId"], "expires": time.time() + RECOVERY_LIFETIME}
    if ctx.root.find("sendPlainToken") is not None:
        # The caller asked for the token itself instead of a message to the user.
        return 200, document("simplifiedSendRecoveryMessageResponse", [E("securityToken", security_token)])
    to = account["email"] or account["mobile"]
    if not to:
        raise ServiceError("operationFailed", "the account has no address to send to",
                           detailed="emailSendingFailed")
    ctx.store.outbox.append({"to": to, "accountId": account["accountId"], "securityToken": security_token,
                             "messageBody": child_text(ctx.root, "messageBody", ""),
                             "returnUrl": child_text(ctx.root, "returnUrl", "")})
    return 200, ""


def retrieve_security_question(ctx):
    account = _account(ctx, "userId")
    if not account["passwordQuestion"]:
        raise ServiceError("resourceNotFound", "the account has no security question")
    return 200, document("simplifiedPasswordQuestionResponse", [
        E("passwordQuestionId", account["passwordQuestion"]),
        E("passwordQuestionText", question_text(ctx, account["passwordQuestion"])),
        E("username", account["username"]),
    ])


def reset_password(ctx):
    account = _account(ctx, "userId")
    store = ctx.store
    security_token = child_text(ctx.root, "securityToken", "")
    answer = child_text(ctx.root, "passwordQuestionAnswer", "")
    entry = store.recovery_tokens.get(security_token) if security_token else None
    token_ok = entry is not None and entry["accountId"] == account["accountId"] \
        and entry["expires"] > time.time()
    answer_ok = bool(answer) and bool(account["passwordAnswer"]) \
        and answer.strip().casefold() == account["passwordAnswer"].strip().casefold()
    if not (token_ok or answer_ok):
        raise ServiceError("notAuthorized", "neither the security token nor the answer is right",
                           status=403)
    account["password"] = decode_password(child_text(ctx.root, "newPassword", ""),
                                          "profileUpdateError")
    if entry is not None:
        del store.recovery_tokens[security_token]
    return 200, document("simplifiedChangePasswordResponse")


HANDLERS = {
    "sendResetMessage": send_reset_message,
    "retrieveSecurityQuestion": retrieve_security_question,
    "resetPassword": reset_password,
}
