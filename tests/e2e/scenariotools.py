"""What the end-to-end scenarios share: the emulator's control interface and
the shape of kestauth-client's answers."""

import json
import os
import urllib.request

CONTROL = os.environ.get("KEST_ACCOUNT_SERVICE_CONTROL", "")
LOG_FILE = os.environ.get("KESTAUTH_LOG_FILE", "")
LOCAL_EMULATOR = 5  # server index of test environment D: the local emulator (development builds)


def control(path, body=None, method=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(CONTROL + path, data=data, method=method)
    with urllib.request.urlopen(request, timeout=10) as reply:
        text = reply.read()
    return json.loads(text) if text else None


def counter(operation):
    return control("counters")["operations"].get(operation, 0)


def typed(key, value):
    """A request argument for kestauth-client."""
    if isinstance(value, bool):
        return f"{key}:bool={'true' if value else 'false'}"
    if isinstance(value, int):
        return f"{key}:int={value}"
    return f"{key}={value}"


class Answer:
    """kestauth-client's answer: a result (status 0) or an error (status 1)."""

    def __init__(self, status, document):
        self.status = status
        self.result = document if status == 0 else None
        self.error = document["error"]["code"] if status == 1 else None

    def __repr__(self):
        return f"Answer(status={self.status}, result={self.result}, error={self.error})"
