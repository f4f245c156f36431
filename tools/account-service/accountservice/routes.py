"""Which operation a request asks for: resource path plus the verb of the "rest-verb" header."""

import re
from urllib.parse import unquote

from . import xmldocs
from .errors import ServiceError

BASE_PATH = "/rest/1.0/"
VERBS = ("GET", "PUT", "POST", "DELETE")


class Route:
    def __init__(self, name, number, verb, pattern, token=False, roots=(), answer=None):
        self.name = name            # operation name used by counters and fault rules
        self.number = number        # the client's request type, 1 to 26
        self.verb = verb
        self.pattern = re.compile(pattern + r"\Z")
        self.token = token          # signed with the user's access token
        self.roots = roots          # root elements of the request document; () for no body
        self.answer = answer        # root element of the success document, if any


_ACCOUNT = r"accounts/(?P<accountId>[^/]+)"
_RECOVERY = r"simplifiedpasswordrecovery/(?P<userId>[^/]+)"

ROUTES = [
    Route("signIn", 1, "POST", r"tokens", roots=("tokenCreationRequest",),
          answer="tokenCreationResponse"),
    Route("refreshToken", 2, "PUT", r"tokens/(?P<token>[^/]+)", token=True,
          answer="tokenRefreshResponse"),
    Route("deleteToken", 9, "DELETE", r"tokens/(?P<token>[^/]+)", token=True),
    Route("userNameAvailability", 3, "GET", r"availability/(?P<userId>[^/]+)",
          answer="userNameAvailabilityResponse"),
    Route("captchaImage", 4, "POST", r"captchas", roots=("captchaCreationRequest",),
          answer="captchaCreationResponse"),
    Route("registerAccount", 5, "POST", r"accounts", roots=("registrationRequest",),
          answer="registrationResponse"),
    Route("registerAccount", 5, "POST", r"phoneactivationregistration",
          roots=("phoneActivationRegistrationRequest",), answer="phoneActivationRegistrationResponse"),
    Route("securityQuestionList", 6, "GET", r"securityquestions", answer="securityQuestionsResponse"),
    Route("detectPreAccount", 7, "POST", r"autodetection", roots=("autoDetectionRequest",),
          answer="autoDetectionResponse"),
    Route("termsOfService", 8, "GET", r"services/(?P<serviceId>[^/]+)", answer="serviceQueryResponse"),
    Route("sendResetMessage", 10, "POST", _RECOVERY.replace("userId", "recoveryId") + r"/send",
          roots=("simplifiedSendRecoveryMessageRequest",)),
    Route("emailAvailability", 11, "POST", r"emailavailability/?", roots=("emailAvailabilityRequest",)),
    Route("consentQueryVariant", 12, "POST", r"consentqueryvariant",
          roots=("consentQueryVariantRequest",), answer="consentQueryVariantResponse"),
    Route("resetPassword", 13, "PUT", _RECOVERY + r"/change",
          roots=("simplifiedChangePasswordRequest",), answer="simplifiedChangePasswordResponse"),
    Route("retrieveSecurityQuestion", 14, "GET", _RECOVERY + r"/question",
          answer="simplifiedPasswordQuestionResponse"),
    Route("retrieveMarketingConsent", 16, "GET", _ACCOUNT + r"/marketing", token=True,
          answer="marketingConsentQueryResponse"),
    Route("updateMarketingConsent", 17, "PUT", _ACCOUNT + r"/marketing", token=True,
          roots=("marketingConsentUpdateRequest",), answer="marketingConsentQueryResponse"),
    Route("retrieveContactsInfo", 18, "GET", _ACCOUNT + r"/contacts", token=True,
          answer="contactsQueryResponse"),
    Route("updateContactsInfo", 19, "PUT", _ACCOUNT + r"/contacts", token=True,
          roots=("contactsUpdateRequest",), answer="contactsUpdateResponse"),
    Route("retrieveTermsAcceptance", 20, "GET", r"terms/(?P<accountId>[^/]+)", token=True,
          answer="termsQueryResponse"),
    Route("updateTermsAcceptance", 21, "POST", r"terms/(?P<accountId>[^/]+)", token=True,
          roots=("termsUpdateRequest",), answer="termsQueryResponse"),
    Route("downloadProfile", 22, "GET", _ACCOUNT + r"/profile", token=True,
          answer="profileQueryResponse"),
    # One resource and verb for four operations; the document says which (see profile_operation).
    Route("updateProfile", 23, "PUT", _ACCOUNT + r"/profile", token=True,
          roots=("profileUpdateRequest",), answer="profileUpdateResponse"),
    Route("updateDeviceInfo", 26, "POST", _ACCOUNT + r"/devices", token=True,
          roots=("devicesUpdateRequest",)),
]

_PROFILE_OPERATIONS = {"changePassword": 15, "updateProfile": 23,
                       "updateSecurityQuestion": 24, "setUserName": 25}


class Match:
    def __init__(self, route, params, name, number):
        self.route = route
        self.params = params
        self.name = name
        self.number = number


def profile_operation(root):
    """Which of the profile updates a profileUpdateRequest document is."""
    if root is None:
        return "updateProfile"
    if root.find("username") is not None:
        return "setUserName"
    user_data = root.find("userData")
    names = {child.tag for child in user_data} if user_data is not None else set()
    if names == {"password"}:
        return "changePassword"
    if names and names <= {"passwordQuestion", "passwordAnswer"}:
        return "updateSecurityQuestion"
    return "updateProfile"


def resolve(path, verb, xml_text=None):
    """The operation for a request; raises ServiceError for an unknown resource or verb."""
    if not path.startswith(BASE_PATH):
        raise ServiceError("invalidUrl", "no resource at %s" % path)
    rest = path[len(BASE_PATH):]
    candidates = []
    for route in ROUTES:
        m = route.pattern.match(rest)
        if m:
            candidates.append((route, {k: unquote(v) for k, v in m.groupdict().items()}))
    if not candidates:
        raise ServiceError("invalidUrl", "no resource at %s" % path)
    if not verb:
        raise ServiceError("illegalRequestMethod", "the rest-verb header is missing")
    if verb not in VERBS:
        raise ServiceError("illegalRequestMethod", "unknown rest-verb %r" % verb)
    for route, params in candidates:
        if route.verb == verb:
            name = route.name
            if route.name == "updateProfile":
                name = profile_operation(_peek(xml_text, route.roots))
            return Match(route, params, name, _PROFILE_OPERATIONS.get(name, route.number))
    raise ServiceError("illegalRequestMethod", "%s is not allowed on %s" % (verb, path))


def _peek(xml_text, roots):
    if not xml_text:
        return None
    try:
        return xmldocs.parse_request(xml_text, roots)[1]
    except xmldocs.BodyError:
        return None


def answer_root(name):
    for route in ROUTES:
        if route.name == name:
            return route.answer or "profileUpdateResponse"
    return "profileUpdateResponse" if name in _PROFILE_OPERATIONS else None
