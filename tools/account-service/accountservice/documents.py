"""Fragments shared by several success documents."""

from .clock import xml_datetime
from .xmldocs import E

TERMS_FLAGS = ("hasAcceptedTos", "hasAcceptedServiceSpecificTos", "hasAcceptedPrivacyPolicy")


def token_info(token, offset):
    issued = token.issued + offset
    return E("tokenInfo", [
        E("token", token.token),
        E("tokenSecret", token.secret),
        E("conditions", [E("ttl", token.ttl), E("expires", xml_datetime(issued + token.ttl))]),
        E("authenticationInfo", [E("time", xml_datetime(issued)), E("level", "password")]),
    ])


def user_info(account):
    return E("userInfo", [
        E("accountId", account["accountId"]),
        E("username", account["username"]),
        E("mobile", account["mobile"]),
        E("email", account["email"]),
        E("emailVerified", bool(account["emailVerified"])),
        E("mobileVerified", bool(account["mobileVerified"])),
    ])


def terms_flags(account):
    return [E(name, bool(account["terms"].get(name))) for name in TERMS_FLAGS]


def profile_fields(account):
    """The children of a "profile" or "userProfile" element."""
    children = [
        E("accountId", account["accountId"]),
        E("username", account["username"]),
        E("mobile", account["mobile"]),
        E("email", account["email"]),
        E("emailVerified", bool(account["emailVerified"])),
        E("mobileVerified", bool(account["mobileVerified"])),
    ]
    if account["passwordQuestion"]:
        children.append(E("passwordQuestion", account["passwordQuestion"]))
    for name in ("language", "country"):
        if account[name]:
            children.append(E(name, account[name]))
    if account["dateOfBirth"]:
        # Dates carry a literal "Z", as the client reads them.
        children.append(E("dateOfBirth", account["dateOfBirth"] + "Z"))
    children.append(E("firstName", account["firstName"]))
    children.append(E("lastName", account["lastName"]))
    if account["gender"]:
        children.append(E("gender", account["gender"].upper()))
    return children


def contacts(account):
    return [
        E("mobileContacts", [E("mobileContact", [
            E("mobileNumber", c["address"]), E("preferred", bool(c.get("preferred"))),
            E("verified", bool(c.get("verified")))]) for c in account["contacts"]["mobile"]]),
        E("emailContacts", [E("emailContact", [
            E("emailAddress", c["address"]), E("preferred", bool(c.get("preferred"))),
            E("verified", bool(c.get("verified")))]) for c in account["contacts"]["email"]]),
    ]
