"""The control interface: plain JSON over HTTP on its own loopback port.

Only tests and scripts use it; the product never does. See README.md.
"""

import json
import secrets
import time

from .clock import http_date
from .faults import RuleError
from .httpio import Response
from .ops_public import CAPTCHA_LIFETIME
from .store import new_account
from .transport import TransportError

PREFIX = "/_control/"


class ControlError(Exception):
    def __init__(self, status, text):
        super().__init__(text)
        self.status = status


class Control:
    def __init__(self, service, seed_loader, transport=None):
        self.service = service
        self.seed_loader = seed_loader      # returns the seed dict (re-read on reset)
        self.transport = transport          # the HTTPS port's switches (transport.Transport)

    @property
    def store(self):
        return self.service.store

    def protocol_error(self, status, text):
        return _json(status, {"error": text})

    def __call__(self, request):
        try:
            if not request.path.startswith(PREFIX):
                raise ControlError(404, "control paths start with %s" % PREFIX)
            parts = [p for p in request.path[len(PREFIX):].split("/") if p]
            body = _body(request)
            result = self._dispatch(request.method, parts, body)
            response = _json(200, result)
        except ControlError as e:
            response = _json(e.status, {"error": str(e)})
        except TransportError as e:
            response = _json(400, {"error": str(e)})
        except (RuleError, KeyError, TypeError, ValueError) as e:
            response = _json(400, {"error": "%s: %s" % (type(e).__name__, e)})
        response.headers.append(("Date", http_date(time.time())))
        return response

    def _dispatch(self, method, parts, body):
        s = self.service
        write = method in ("POST", "PUT", "PATCH", "DELETE")
        name = parts[0] if parts else ""
        if name == "health":
            return {"ok": True}
        if name == "state" and not write:
            return dict(self.store.snapshot(), clockOffset=s.clock.offset, faults=s.faults.list())
        if name == "reset" and write:
            self.store.load(self.seed_loader())
            s.faults.remove()
            s.counters.reset()
            s.oauth.nonces.clear()
            s.clock.offset = 0
            if self.transport:
                self.transport.reset()
            return {"ok": True}
        if name == "counters":
            if method == "DELETE" or parts[1:] == ["reset"]:
                s.counters.reset()
            return s.counters.view()
        if name == "log" and not write:
            return s.counters.log()
        if name == "faults":
            if method == "DELETE":
                return {"removed": s.faults.remove(int(parts[1]) if len(parts) > 1 else None)}
            if write:
                rules = body if isinstance(body, list) else [body]
                return [s.faults.add(rule) for rule in rules]
            return s.faults.list()
        if name == "clock":
            if write:
                s.clock.offset = float(body["offset"])
            return {"offset": s.clock.offset, "serverTime": s.clock.now()}
        if name == "settings":
            if write:
                unknown = set(body) - set(self.store.settings)
                if unknown:
                    raise ControlError(400, "unknown settings: %s" % ", ".join(sorted(unknown)))
                with self.store.lock:
                    self.store.settings.update(body)
            return dict(self.store.settings)
        if name == "consumers":
            if write:
                entries = body if isinstance(body, list) else [body]
                with self.store.lock:
                    for entry in entries:
                        self.store.consumers[entry["key"]] = entry["secret"]
            return sorted(self.store.consumers)
        if name == "captchas" and write:
            # A captcha as if a client had fetched its image: tests then
            # register with its id and answer without reading a picture.
            captcha_id = secrets.token_hex(8)
            text = body.get("text") or self.store.settings.get("captchaText") or "abcd"
            with self.store.lock:
                self.store.captchas[captcha_id] = {"text": text, "expires": time.time() + CAPTCHA_LIFETIME}
            return {"captchaId": captcha_id, "text": text}

        if name == "transport" and self.transport:
            return self.transport.set(body) if write else self.transport.view()
        if name == "services":
            if write:
                with self.store.lock:
                    self.store.services.update(body)
            return self.store.services
        if name == "accounts":
            return self._accounts(write, parts[1:], body)
        if name == "tokens":
            return self._tokens(method, parts[1:], body)
        raise ControlError(404, "no control resource %s %s" % (method, "/".join(parts)))

    def _accounts(self, write, parts, body):
        store = self.store
        with store.lock:
            if not parts:
                if write:
                    if "accountId" in body:
                        account = new_account(body)
                        store.accounts[account["accountId"]] = account
                        return account
                    return store.add_account(body)
                return list(store.accounts.values())
            account = store.account(parts[0]) or store.account_by_login(parts[0])
            if account is None:
                raise ControlError(404, "no account %s" % parts[0])
            if write:
                for key, value in body.items():
                    if key == "accountId":
                        raise ControlError(400, "the account id cannot change")
                    if isinstance(value, dict) and isinstance(account.get(key), dict):
                        account[key].update(value)
                    else:
                        account[key] = value
            return account

    def _tokens(self, method, parts, body):
        store = self.store
        with store.lock:
            if method == "DELETE":
                targets = [parts[0]] if parts else list(store.tokens)
                return {"removed": sum(store.revoke(t) is not None for t in targets)}
            if parts[-1:] == ["expire"] and method in ("POST", "PUT"):
                wanted = body.get("token") if isinstance(body, dict) else None
                expired = 0
                for token in list(store.tokens.values()):
                    if wanted in (None, token.token):
                        token.issued = time.time() - token.ttl - 1
                        expired += 1
                return {"expired": expired}
        return self.store.snapshot()["tokens"]


def _body(request):
    if not request.body:
        return {}
    try:
        return json.loads(request.body)
    except ValueError:
        raise ControlError(400, "the body is not JSON") from None


def _json(status, value):
    return Response(status, json.dumps(value, indent=1, sort_keys=True) + "\n",
                    content_type="application/json")
