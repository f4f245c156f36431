"""Operations on the signed-in user's own account (signed with the access token)."""

import re

from . import documents
from .errors import ServiceError
from .ops_public import decode_password, parse_date
from .xmldocs import BodyError, E, child_text, document, flag, required_text

SUB = "profileUpdateError"


def _syntax(attribute, text):
    return ServiceError("attributeSyntaxError", text, sub_error=(SUB, [("attributeSyntaxError", attribute)]))


def _user_data(ctx):
    user_data = ctx.root.find("userData")
    if user_data is None:
        raise BodyError("element userData is missing")
    return user_data


def _profile_answer(account):
    return 200, document("profileUpdateResponse", [E("userProfile", documents.profile_fields(account))])


def download_profile(ctx):
    account = ctx.own_account()
    return 200, document("profileQueryResponse", [
        E("profile", documents.profile_fields(account)),
        E("services", [E("service", s) for s in account["services"]]),
    ])


def change_password(ctx):
    account = ctx.own_account()
    account["password"] = decode_password(required_text(_user_data(ctx), "password"), SUB)
    return _profile_answer(account)


def update_profile(ctx):
    account = ctx.own_account()
    data = _user_data(ctx)
    values = {name: child_text(data, name) for name in (
        "mobile", "email", "language", "country", "dateOfBirth", "firstName", "lastName", "gender")}
    email, mobile = values["email"], values["mobile"]
    if email and not re.fullmatch(r"[^@\s]+@[^@\s]+", email):
        raise _syntax("email", "not an e-mail address")
    if email and ctx.store.email_taken(email, except_id=account["accountId"]):
        raise ServiceError("operationFailed", "the e-mail address belongs to another account",
                           detailed="emailAddressReserved")
    if mobile and not re.fullmatch(r"\+?[0-9 ]{3,20}", mobile):
        raise _syntax("mobile", "not a phone number")
    if values["dateOfBirth"]:
        parse_date(values["dateOfBirth"], SUB)
    if values["gender"] is not None and values["gender"].lower() not in ("male", "female", "unknown", ""):
        raise _syntax("gender", "gender is male, female or unknown")
    # The client always sends mobile and e-mail; an empty one leaves the address as it is.
    if email and email.lower() != account["email"].lower():
        account["email"], account["emailVerified"] = email, False
    if mobile and mobile != account["mobile"]:
        account["mobile"], account["mobileVerified"] = mobile, False
    for name in ("language", "country", "dateOfBirth", "firstName", "lastName"):
        if values[name] is not None:
            account[name] = values[name]
    if values["gender"] is not None:
        account["gender"] = values["gender"].lower()
    return _profile_answer(account)


def update_security_question(ctx):
    account = ctx.own_account()
    data = _user_data(ctx)
    question = child_text(data, "passwordQuestion")
    answer = child_text(data, "passwordAnswer")
    if question is not None:
        if question not in ctx.store.security_questions:
            raise _syntax("passwordQuestion", "unknown security question")
        account["passwordQuestion"] = question
    if answer is not None:
        if not answer.strip():
            raise _syntax("passwordAnswer", "the answer is empty")
        account["passwordAnswer"] = answer
    return _profile_answer(account)


def set_user_name(ctx):
    account = ctx.own_account()
    name = required_text(ctx.root, "username")
    if not name or re.search(r"\s", name):
        raise _syntax("username", "a user name is one word")
    if name != account["username"] and (ctx.store.name_taken(name, except_id=account["accountId"])
                                        or ctx.store.email_taken(name, except_id=account["accountId"])):
        raise ServiceError("operationFailed", "the user name is taken", sub_error=(SUB, [("usernameReserved", name)]))
    account["username"] = name
    return _profile_answer(account)


def _marketing_answer(account):
    m = account["marketing"]
    return 200, document("marketingConsentQueryResponse", [
        E("marketingConsent", [E("email", bool(m["email"])), E("mobile", bool(m["mobile"]))])])


def retrieve_marketing_consent(ctx):
    return _marketing_answer(ctx.own_account())


def update_marketing_consent(ctx):
    account = ctx.own_account()
    consent = ctx.root.find("marketingConsent")
    if consent is None:
        raise BodyError("element marketingConsent is missing")
    for name in ("email", "mobile"):
        value = flag(child_text(consent, name))
        if value is not None:
            account["marketing"][name] = value
    return _marketing_answer(account)


def retrieve_contacts(ctx):
    return 200, document("contactsQueryResponse", documents.contacts(ctx.own_account()))


def _read_contacts(root, list_name, item_name, address_name, pattern, old):
    verified = {c["address"]: c.get("verified", False) for c in old}
    contacts = []
    for item in root.findall("%s/%s" % (list_name, item_name)):
        address = child_text(item, address_name, "")
        if not re.fullmatch(pattern, address):
            raise ServiceError("contactUpdate", "%s is not a valid contact" % address,
                               sub_error=("contactUpdateError", [("errorText", address)]),
                               detailed="invalidContact")
        contacts.append({"address": address, "preferred": bool(flag(child_text(item, "preferred"))),
                         "verified": verified.get(address, False)})
    return contacts


def update_contacts(ctx):
    account = ctx.own_account()
    old = account["contacts"]
    mobile = _read_contacts(ctx.root, "mobileContacts", "mobileContact", "mobileNumber",
                            r"\+?[0-9 ]{3,20}", old["mobile"])
    email = _read_contacts(ctx.root, "emailContacts", "emailContact", "emailAddress",
                           r"[^@\s]+@[^@\s]+", old["email"])
    account["contacts"] = {"mobile": mobile, "email": email}
    return 200, document("contactsUpdateResponse", documents.contacts(account))


def _terms_answer(account):
    return 200, document("termsQueryResponse", documents.terms_flags(account))


def retrieve_terms_acceptance(ctx):
    return _terms_answer(ctx.own_account())


def update_terms_acceptance(ctx):
    account = ctx.own_account()
    account["termsAcceptances"] += 1  # every acceptance the service was sent, kept or not
    if account["termsIgnoredAcceptances"] > 0:
        # An account whose terms changed again meanwhile: still pending.
        account["termsIgnoredAcceptances"] -= 1
        return _terms_answer(account)
    for name in documents.TERMS_FLAGS:
        value = flag(child_text(ctx.root, name))
        if value is not None:
            account["terms"][name] = value
    return _terms_answer(account)


def update_device_info(ctx):
    account = ctx.own_account()
    info = ctx.root.find("deviceInformation")
    if info is None:
        raise BodyError("element deviceInformation is missing")
    device = {name: child_text(info, name, "") for name in (
        "mobilePhoneSerialNumber", "mcc", "mnc", "hashedMSIN")}
    pre_account = child_text(ctx.root, "preAccountId")
    if pre_account:
        device["preAccountId"] = pre_account
    key = "mobilePhoneSerialNumber" if device["mobilePhoneSerialNumber"] else "hashedMSIN"
    account["devices"] = [d for d in account["devices"] if not device[key] or d.get(key) != device[key]]
    account["devices"].append(device)
    return 200, ""


HANDLERS = {
    "downloadProfile": download_profile,
    "changePassword": change_password,
    "updateProfile": update_profile,
    "updateSecurityQuestion": update_security_question,
    "setUserName": set_user_name,
    "retrieveMarketingConsent": retrieve_marketing_consent,
    "updateMarketingConsent": update_marketing_consent,
    "retrieveContactsInfo": retrieve_contacts,
    "updateContactsInfo": update_contacts,
    "retrieveTermsAcceptance": retrieve_terms_acceptance,
    "updateTermsAcceptance": update_terms_acceptance,
    "updateDeviceInfo": update_device_info,
}
