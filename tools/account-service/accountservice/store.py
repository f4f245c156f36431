"""Everything the service knows, in memory, seeded from a JSON file."""

import copy
import dataclasses
import json
import secrets
import threading
import time

DEFAULT_SETTINGS = {
    "tokenTtl": 3600,             # seconds a new token lives
    "timestampWindow": 300,       # seconds an OAuth time stamp may differ from the clock
    "digestSecret": "validator",  # what the sign-in digest hashes: validator, password or either
    "consentQueryVariant": "pre-ticked",
    "captchaText": None,          # fixed captcha answer, or None for a random one
    "minimumAge": 13,             # registration below this age is refused
    "consentAge": 18,             # below this a registration needs simple consent
}

_ACCOUNT_DEFAULTS = {
    "username": "", "email": "", "mobile": "", "password": "",
    "emailVerified": False, "mobileVerified": False,
    "passwordQuestion": "", "passwordAnswer": "",
    "language": "", "country": "", "dateOfBirth": "",
    "firstName": "", "lastName": "", "gender": "",
    "terms": {"hasAcceptedTos": True, "hasAcceptedServiceSpecificTos": True,
              "hasAcceptedPrivacyPolicy": True},
    "marketing": {"email": False, "mobile": False},
    "contacts": {"mobile": [], "email": []},
    "devices": [], "services": [], "locked": False, "tokenTtl": None,
    "termsAcceptances": 0,         # terms-acceptance updates received
    "termsIgnoredAcceptances": 0,  # that many updates still leave the terms pending
}


@dataclasses.dataclass
class Token:
    token: str
    secret: str
    consumer: str
    account_id: str
    issued: float      # host clock; the service clock offset is added when shown
    ttl: int

    @property
    def expires(self):
        return self.issued + self.ttl

    def expired(self, now=None):
        return (time.time() if now is None else now) >= self.expires


def new_account(fields):
    account = copy.deepcopy(_ACCOUNT_DEFAULTS)
    for key, value in fields.items():
        if isinstance(value, dict) and isinstance(account.get(key), dict):
            account[key].update(value)
        else:
            account[key] = copy.deepcopy(value)
    return account


class Store:
    def __init__(self, seed):
        self.lock = threading.RLock()
        self.load(seed)

    @classmethod
    def from_file(cls, path):
        with open(path, encoding="utf-8") as f:
            return cls(json.load(f))

    def load(self, seed):
        """(Re)starts from the seed: every change since is forgotten."""
        with self.lock:
            self.seed = copy.deepcopy(seed)
            self.settings = dict(DEFAULT_SETTINGS, **seed.get("settings", {}))
            self.consumers = {c["key"]: c["secret"] for c in seed.get("consumers", [])}
            self.security_questions = {q["id"]: q["text"] for q in seed.get("securityQuestions", [])}
            self.services = copy.deepcopy(seed.get("services", {}))
            self.reserved_names = {n.lower() for n in seed.get("reservedUserNames", [])}
            self.pre_accounts = copy.deepcopy(seed.get("preAccounts", []))
            self.accounts = {}
            for fields in seed.get("accounts", []):
                account = new_account(fields)
                self.accounts[account["accountId"]] = account
            self.tokens = {}
            self.captchas = {}
            self.recovery_tokens = {}
            self.outbox = []
            self._next_account = 2000001

    # Accounts

    def account(self, account_id):
        return self.accounts.get(account_id)

    def account_by_login(self, login):
        """By user name (exact) or e-mail address (any letter case)."""
        for account in self.accounts.values():
            if account["username"] and account["username"] == login:
                return account
        lowered = login.lower()
        for account in self.accounts.values():
            if account["email"] and account["email"].lower() == lowered:
                return account
        return None

    def name_taken(self, name, except_id=None):
        if name.lower() in self.reserved_names:
            return True
        return any(a["username"].lower() == name.lower() and a["accountId"] != except_id
                   for a in self.accounts.values() if a["username"])

    def email_taken(self, email, except_id=None):
        return any(a["email"].lower() == email.lower() and a["accountId"] != except_id
                   for a in self.accounts.values() if a["email"])

    def add_account(self, fields):
        account_id = "ACC-%d" % self._next_account
        self._next_account += 1
        account = new_account(dict(fields, accountId=account_id))
        self.accounts[account_id] = account
        return account

    # Tokens

    def issue_token(self, account, consumer):
        ttl = account.get("tokenTtl") or self.settings["tokenTtl"]
        token = Token(token=secrets.token_hex(16), secret=secrets.token_urlsafe(24),
                      consumer=consumer, account_id=account["accountId"],
                      issued=time.time(), ttl=int(ttl))
        self._drop_expired_tokens()
        self.tokens[token.token] = token
        return token

    def token(self, value):
        return self.tokens.get(value)

    def revoke(self, value):
        return self.tokens.pop(value, None)

    def _drop_expired_tokens(self):
        # Kept an hour past expiry so that a late request still reads "expired", not "unknown".
        limit = time.time() - 3600
        for value in [t.token for t in self.tokens.values() if t.expires < limit]:
            del self.tokens[value]

    # Views for the control interface

    def snapshot(self):
        with self.lock:
            now = time.time()
            return {
                "settings": dict(self.settings),
                "consumers": sorted(self.consumers),
                "accounts": copy.deepcopy(list(self.accounts.values())),
                "tokens": [{"token": t.token, "secret": t.secret, "consumer": t.consumer, "accountId": t.account_id,
                            "ttl": t.ttl, "expiresIn": round(t.expires - now, 3),
                            "expired": t.expired(now)} for t in self.tokens.values()],
                "captchas": {cid: c["text"] for cid, c in self.captchas.items()},
                "recoveryTokens": {tok: r["accountId"] for tok, r in self.recovery_tokens.items()},
                "outbox": copy.deepcopy(self.outbox),
            }
