"""Service errors and the error documents that report them."""

from . import xmldocs

# HTTP status that goes with each "errorCode" text when nothing else is said.
_STATUS = {
    "notAuthorized": 401,
    "invalidAccessToken": 401,
    "illegalRequestMethod": 405,
    "unknownContentType": 415,
    "invalidUrl": 404,
    "resourceNotFound": 404,
    "invalidMessageFormat": 400,
    "attributeSyntaxError": 400,
    "captchaError": 400,
    "operationFailed": 409,
    "usernameReserved": 409,
    "contactUpdate": 400,
    "userPreregistered": 409,
    "accountLocked": 403,
    "generalError": 500,
}


class ServiceError(Exception):
    """An answer in the form of an error document.

    sub_error: (element, [(child, text), ...]) such as
    ("registrationError", [("usernameReserved", "taken")]);
    detailed: the "detailedErrorCode" of the top-level "extensions".
    """

    def __init__(self, code, text, status=None, detailed=None, sub_error=None):
        super().__init__("%s: %s" % (code, text))
        self.code = code
        self.text = text
        self.status = status or _STATUS.get(code, 400)
        self.detailed = detailed
        self.sub_error = sub_error

    def document(self):
        return error_document(self.code, self.text, self.detailed, self.sub_error)


def error_document(code, text, detailed=None, sub_error=None):
    children = [xmldocs.E("errorCode", code), xmldocs.E("errorText", text)]
    if sub_error:
        element, items = sub_error
        children.append(xmldocs.E(element, [xmldocs.E(name, value) for name, value in items]))
    if detailed:
        children.append(xmldocs.E("extensions", [xmldocs.E("detailedErrorCode", detailed)]))
    return xmldocs.document("error", children)
