"""The account service as seen by the client: verify, route, answer, count, and apply faults."""

import logging
import time

from . import ops_account, ops_public, ops_recovery, ops_tokens, routes, xmldocs
from .clock import http_date
from .context import Context
from .errors import ServiceError
from .httpio import Response
from .oauthcheck import FORM, OAuthChecker, authorization_params

log = logging.getLogger("account-service")

HANDLERS = {}
for _module in (ops_tokens, ops_public, ops_recovery, ops_account):
    HANDLERS.update(_module.HANDLERS)

SERVER = "kest-account-service-emulator"


class AccountService:
    def __init__(self, store, clock, faults, counters, nonces):
        self.store = store
        self.clock = clock
        self.faults = faults
        self.counters = counters
        self.oauth = OAuthChecker(store, nonces)

    # Entry points for httpio.serve_connection

    def protocol_error(self, status, text):
        response = self._error_response(ServiceError("invalidMessageFormat", text, status=status))
        self._stamp(response, self.clock.offset)
        return response

    def __call__(self, request):
        started = time.monotonic()
        verb = request.header("rest-verb") or ""
        xml_text = request.form().get("XMLContent") if request.body else None
        try:
            match = routes.resolve(request.path, verb, xml_text)
            operation, number = match.name, match.number
        except ServiceError as e:
            match, operation, number = None, "unknown", 0
            routing_error = e
        entry = {"operation": operation, "type": number, "path": request.path, "verb": verb,
                 "consumerKey": _consumer_key(request), "time": time.time()}
        self.counters.count(entry)

        fault = self.faults.take(entry) or {}
        offset = fault.get("clockOffset", self.clock.offset)
        if fault.get("delayMs"):
            time.sleep(fault["delayMs"] / 1000.0)
        replaced = _fault_response(fault, operation)
        if replaced is not None and not fault.get("process"):
            response = replaced
        else:
            if match is None:
                response = self._error_response(routing_error)
            else:
                response = self._serve(request, match, offset)
            if replaced is not None:
                response = replaced
        if fault.get("drop") == "partial":
            response.fault = "partial"      # whatever the answer is, only half of it leaves
        self._stamp(response, offset)
        self.counters.finish(entry, status=response.status, errorCode=getattr(response, "error_code", None),
                             fault=bool(fault))
        log.info("%s %s %s -> %d %s (%.1f ms)%s", verb or "-", request.path, operation, response.status,
                 getattr(response, "error_code", "") or "", (time.monotonic() - started) * 1000,
                 " [fault %s]" % ",".join(sorted(fault)) if fault else "")
        return response

    # The normal path

    def _serve(self, request, match, offset):
        try:
            if request.method != "POST":
                raise ServiceError("illegalRequestMethod",
                                   "requests are sent with POST; the verb travels in rest-verb")
            server_now = self.clock.now(offset)
            consumer, token = self.oauth.check(request, server_now, match.route.token,
                                               allow_expired_token=match.name == "deleteToken")
            root = self._document(request, match)
            ctx = Context(request, self.store, match, consumer, token, root, server_now, offset)
            with self.store.lock:
                status, body = HANDLERS[match.name](ctx)
            return Response(status, body)
        except ServiceError as e:
            return self._error_response(e)
        except xmldocs.BodyError as e:
            return self._error_response(ServiceError("invalidMessageFormat", str(e)))
        except Exception:     # a fault of the emulator itself must still answer the client
            log.exception("operation %s failed", match.name)
            return self._error_response(ServiceError("generalError", "internal failure"))

    def _document(self, request, match):
        if request.body:
            content_type = (request.header("content-type") or "").split(";")[0].strip().lower()
            if content_type != FORM:
                raise ServiceError("unknownContentType", "bodies are sent as %s" % FORM)
        if not match.route.roots:
            return None
        xml_text = request.form().get("XMLContent")
        if not xml_text:
            raise ServiceError("invalidMessageFormat", "the form field XMLContent is missing")
        return xmldocs.parse_request(xml_text, match.route.roots)[1]

    @staticmethod
    def _error_response(error):
        response = Response(error.status, error.document())
        response.error_code = error.code
        return response

    def _stamp(self, response, offset):
        response.headers[:0] = [("Date", http_date(self.clock.now(offset))), ("Server", SERVER)]


def _consumer_key(request):
    try:
        return authorization_params(request).get("oauth_consumer_key")
    except ServiceError:
        return None


def _fault_response(fault, operation):
    """The answer a fault rule puts in place of the service's own, or None."""
    status = fault.get("status")
    if fault.get("drop") in ("close", "reset"):
        return Response(fault=_DROP[fault["drop"]])
    if fault.get("error"):
        e = fault["error"]
        sub = e.get("subError")
        error = ServiceError(e["errorCode"], e.get("errorText", ""), status=status,
                             detailed=e.get("detailedErrorCode"),
                             sub_error=(sub["element"], [tuple(c) for c in sub.get("children", [])])
                             if sub else None)
        response = Response(error.status, error.document())
        response.error_code = error.code
        return response
    if "body" in fault:
        return Response(status or 200, fault["body"])
    root = routes.answer_root(operation) or "response"
    if fault.get("malformed"):
        return Response(status or 200, '%s<%s xmlns="%s"><tokenInfo><token>abc</tok'
                        % (xmldocs.DECLARATION, root, xmldocs.NAMESPACE))
    if fault.get("oversized"):
        head = '%s<%s xmlns="%s"><padding>' % (xmldocs.DECLARATION, root, xmldocs.NAMESPACE)
        tail = "</padding></%s>" % root
        size = max(int(fault["oversized"]) - len(head) - len(tail), 0)
        return Response(status or 200, head + "x" * size + tail)
    if status:
        return Response(status, b"")
    return None


_DROP = {"close": "drop", "reset": "reset", "partial": "partial"}
