"""Operations open to any known client application (signed with the consumer secret only)."""

import base64
import datetime
import re
import secrets
import time
from urllib.parse import parse_qsl

from . import captcha, documents
from .errors import ServiceError
from .xmldocs import BodyError, E, child_text, document, flag, required_text

CAPTCHA_LIFETIME = 600


def check_captcha_or_tag(ctx, root):
    """A registration or recovery proves a human (captcha) or a trusted device (service tag)."""
    image_text = child_text(root, "imageText")
    if image_text:
        entry = ctx.store.captchas.pop(child_text(root, "captchaId", ""), None)   # one attempt each
        if entry is None or entry["expires"] < time.time() \
                or entry["text"].lower() != image_text.strip().lower():
            raise ServiceError("captchaError", "the captcha answer is wrong or the captcha expired",
                               detailed="invalidCaptcha")
        return
    if child_text(root, "serviceTag"):
        return
    raise ServiceError("captchaError", "neither a captcha answer nor a service tag was given")


def decode_password(text, sub_error):
    try:
        password = base64.b64decode(text, validate=True).decode("utf-8")
    except ValueError:
        password = ""
    if not password:
        raise ServiceError("attributeSyntaxError", "the password is not valid Base64 text",
                           sub_error=(sub_error, [("attributeSyntaxError", "password")]))
    return password


def parse_date(text, sub_error):
    try:
        return datetime.date.fromisoformat(text)
    except ValueError:
        raise ServiceError("attributeSyntaxError", "the date of birth is not yyyy-MM-dd",
                           sub_error=(sub_error, [("attributeSyntaxError", "dateOfBirth")])) from None


def user_name_availability(ctx):
    name = ctx.params["userId"]
    if not ctx.store.name_taken(name) and ctx.store.account_by_login(name) is None:
        return 200, document("userNameAvailabilityResponse")
    suggestions = []
    n = 1
    while len(suggestions) < 3:
        candidate = "%s%d" % (name.split("@")[0], n)
        if not ctx.store.name_taken(candidate):
            suggestions.append(candidate)
        n += 1
    # Taken: an HTTP error status whose body lists suggestions (and no error document).
    return 409, document("userNameAvailabilityResponse", [
        E("userNameSuggestions", [E("userNameSuggestion", s) for s in suggestions])])


def captcha_image(ctx):
    try:
        width = int(required_text(ctx.root, "width"))
        height = int(required_text(ctx.root, "height"))
    except ValueError:
        raise BodyError("width and height must be integers") from None
    captcha_id = secrets.token_hex(8)
    text = ctx.store.settings.get("captchaText") or captcha.answer()
    ctx.store.captchas[captcha_id] = {"text": text, "expires": time.time() + CAPTCHA_LIFETIME}
    image = base64.b64encode(captcha.png(width, height)).decode("ascii")
    return 200, document("captchaCreationResponse", [
        E("captchaId", captcha_id), E("imageType", "png"), E("imageData", image)])


def _age(born, today):
    return today.year - born.year - ((today.month, today.day) < (born.month, born.day))


def register_account(ctx):
    root = ctx.root
    phone = ctx.root.tag == "phoneActivationRegistrationRequest"
    sub = "phoneActivationRegistrationError" if phone else "registrationError"
    store = ctx.store
    check_captcha_or_tag(ctx, root)
    user_data = root.find("userData")
    if user_data is None:
        raise BodyError("element userData is missing")
    fields = {name: child_text(user_data, name, "") for name in (
        "mobile", "email", "passwordQuestion", "passwordAnswer", "language", "country",
        "dateOfBirth", "firstName", "lastName")}
    fields["password"] = decode_password(required_text(user_data, "password"), sub)
    username = child_text(root, "username", "") or fields["email"]
    if not username:
        raise ServiceError("attributeSyntaxError", "a user name or an e-mail address is needed",
                           sub_error=(sub, [("attributeSyntaxError", "username")]))
    if store.name_taken(username) or store.account_by_login(username) is not None:
        raise ServiceError("operationFailed", "the user name is taken",
                           sub_error=(sub, [("usernameReserved", username)]))
    if fields["email"] and store.email_taken(fields["email"]):
        raise ServiceError("operationFailed", "the e-mail address belongs to another account",
                           detailed="emailAddressReserved")
    if fields["passwordQuestion"] and fields["passwordQuestion"] not in store.security_questions:
        raise ServiceError("attributeSyntaxError", "unknown security question",
                           sub_error=(sub, [("attributeSyntaxError", "passwordQuestion")]))
    if fields["dateOfBirth"]:
        age = _age(parse_date(fields["dateOfBirth"], sub),
                   datetime.datetime.fromtimestamp(ctx.server_now, datetime.timezone.utc).date())
        method = "DISALLOWED" if age < store.settings["minimumAge"] else \
            "SIMPLECONSENT" if age < store.settings["consentAge"] else None
        if method:
            raise ServiceError("operationFailed", "the user is too young for this registration",
                               sub_error=(sub, [("extensions", [E("ageVerificationNeeded", [
                                   E("ageVerificationMethod", method)])])]))
    marketing = root.find("marketingConsent")
    fields["username"] = username
    fields["marketing"] = {"email": bool(flag(child_text(marketing, "email"))),
                           "mobile": bool(flag(child_text(marketing, "mobile")))}
    service_id = child_text(marketing, "serviceId")
    fields["services"] = [service_id] if service_id else []
    if phone:
        fields["devices"] = [{name: child_text(root, name, "") for name in (
            "mobilePhoneSerialNumber", "mcc", "mnc", "hashedMSIN")}]
    # A new account has accepted every terms document as part of signing up.
    account = store.add_account(fields)
    token = store.issue_token(account, ctx.consumer)
    answer = "phoneActivationRegistrationResponse" if phone else "registrationResponse"
    return 200, document(answer, [documents.token_info(token, ctx.offset), documents.user_info(account)])


def security_question_list(ctx):
    return 200, document("securityQuestionsResponse", [
        E("securityQuestion", [E("securityQuestionId", qid),
                               E("securityQuestionText", question_text(ctx, qid))])
        for qid in sorted(ctx.store.security_questions)])


def question_text(ctx, qid):
    texts = ctx.store.security_questions.get(qid) or {}
    return texts.get(ctx.language) or texts.get("en") or next(iter(texts.values()), "")


def detect_pre_account(ctx):
    device = {name: child_text(ctx.root, name, "") for name in (
        "mobilePhoneSerialNumber", "mcc", "mnc", "hashedMSIN")}
    for pre in ctx.store.pre_accounts:
        by_imei = device["mobilePhoneSerialNumber"] and \
            pre.get("mobilePhoneSerialNumber") == device["mobilePhoneSerialNumber"]
        by_sim = device["hashedMSIN"] and all(pre.get(k) == device[k] for k in ("mcc", "mnc", "hashedMSIN"))
        if by_imei or by_sim:
            return 200, document("autoDetectionResponse", [
                E(name, pre.get(name, "")) for name in ("username", "preAccountId", "mobile", "country")])
    raise ServiceError("resourceNotFound", "no pre-registered account for this device")


def terms_of_service(ctx):
    service_id = ctx.params["serviceId"]
    urls = ctx.store.services.get(service_id) or ctx.store.services.get("*")
    if urls is None:
        raise ServiceError("resourceNotFound", "unknown service %s" % service_id)
    query = dict(parse_qsl(ctx.request.query, keep_blank_values=True))
    values = {"{service}": service_id, "{lang}": query.get("lang", "") or "en",
              "{country}": query.get("country", "") or "US", "{format}": query.get("format", "html")}

    def fill(template):
        for key, value in values.items():
            template = template.replace(key, value)
        return template

    children = [E(name, fill(urls[name])) for name in ("tosUrl", "serviceUrl") if urls.get(name)]
    extensions = [E(name, fill(urls[name])) for name in ("serviceSpecificTosUrl", "privacyPolicyUrl")
                  if urls.get(name)]
    if extensions:
        children.append(E("extensions", extensions))
    return 200, document("serviceQueryResponse", children)


def email_availability(ctx):
    email = required_text(ctx.root, "email")
    if not re.fullmatch(r"[^@\s]+@[^@\s]+", email):
        raise ServiceError("attributeSyntaxError", "not an e-mail address")
    if not child_text(ctx.root, "serviceTag"):
        raise ServiceError("operationFailed", "a service tag is needed", detailed="invalidServiceTag")
    if ctx.store.email_taken(email):
        raise ServiceError("operationFailed", "the e-mail address belongs to another account",
                           detailed="emailAddressReserved")
    return 200, ""


def consent_query_variant(ctx):
    return 200, document("consentQueryVariantResponse", [
        E("consentQueryVariant", ctx.store.settings["consentQueryVariant"])])


HANDLERS = {
    "userNameAvailability": user_name_availability,
    "captchaImage": captcha_image,
    "registerAccount": register_account,
    "securityQuestionList": security_question_list,
    "detectPreAccount": detect_pre_account,
    "termsOfService": terms_of_service,
    "emailAvailability": email_availability,
    "consentQueryVariant": consent_query_variant,
}
