"""What the end-to-end scenarios share: the emulator's control interface and
the shape of kestauth-client's answers."""

import base64
import configparser
import hashlib
import hmac
import json
import os
import signal
import sqlite3
import struct
import time
import urllib.parse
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
    if isinstance(value, bytes):
        return f"{key}:bytes={base64.b64encode(value).decode()}"
    return f"{key}={value}"


def hmac_sha1_signature(consumer_secret, token_secret, base_string):
    """The OAuth 1.0 HMAC-SHA1 signature, computed here independently of the plugin."""
    key = (urllib.parse.quote(consumer_secret, safe="~") + "&" + urllib.parse.quote(token_secret, safe="~")).encode()
    return base64.b64encode(hmac.new(key, base_string.encode(), hashlib.sha1).digest()).decode()


class Answer:
    """kestauth-client's answer: a result (status 0) or an error (status 1)."""

    def __init__(self, status, document):
        self.status = status
        self.result = document if status == 0 else None
        self.error = document["error"]["code"] if status == 1 else None

    def __repr__(self):
        return f"Answer(status={self.status}, result={self.result}, error={self.error})"


# The daemon's own answer to the first request after a session's plugin
# process died ("Casting SessionData into subclass failed."): the request
# reached no plugin process, and the next one starts a fresh process. A
# well-behaved client sends the request once more; any other error is the
# answer.
DAEMON_LOST_PLUGIN = 310


def _this_network():
    return os.readlink("/proc/self/ns/net")


def daemon_processes(program, argument=None):
    """Pids of PROGRAM (with ARGUMENT, if given) run by this test's own daemon.

    The scenarios run in a network namespace of their own (scripts/with-private-net)
    but share the process table with the rest of the machine: only processes
    in this network namespace belong to this run's daemon."""
    own, pids = _this_network(), []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                argv = cmdline.read().split(b"\0")
            if os.path.basename(argv[0]).decode() != program:
                continue
            if argument is not None and argument.encode() not in argv[1:]:
                continue
            if os.readlink(f"/proc/{entry}/ns/net") != own:
                continue
        except OSError:  # gone meanwhile
            continue
        pids.append(int(entry))
    return sorted(pids)


def plugin_processes():
    """The kestauth plugin processes of this run's daemon (one per stored identity in use)."""
    return daemon_processes("signonpluginprocess", "kestauth")


def signond_processes():
    return daemon_processes("signond")


def wait_gone(pids, timeout):
    """Waits until every one of PIDS has ended and its parent has collected it
    (a zombie still counts as there: the daemon has not yet seen it end)."""
    deadline = time.monotonic() + timeout
    while any(os.path.exists(f"/proc/{pid}") for pid in pids):
        if time.monotonic() > deadline:
            raise AssertionError(f"processes {pids} still there after {timeout} s")
        time.sleep(0.02)


def replace_plugin_processes():
    """Kills (SIGKILL: no clean-up runs) every kestauth plugin process of this
    run's daemon, as the daemon's own reaping or a crash would end them, and
    waits until they are gone. Returns their pids."""
    pids = plugin_processes()
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    wait_gone(pids, 10)
    return pids


def object_timeouts():
    """(AuthSessionTimeout, DaemonTimeout) in seconds as the daemon of this run
    has them, or None where its configuration file sets none (the daemon then
    keeps idle plugin processes)."""
    directory = os.environ.get("SSO_CONFIG_FILE_DIR") or "/etc"
    parser = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    if not parser.read(os.path.join(directory, "signond.conf")) or not parser.has_section("ObjectTimeouts"):
        return None
    section = parser["ObjectTimeouts"]
    values = []
    for key, variable in (("AuthSessionTimeout", "SSO_AUTHSESSION_TIMEOUT"), ("DaemonTimeout", "SSO_DAEMON_TIMEOUT")):
        value = os.environ.get(variable) or section.get(key)  # the environment wins over the file
        if value is None:
            return None
        values.append(int(value))
    return tuple(values)


def _store(identity, query, *arguments):
    database = os.path.join(os.environ["SSO_STORAGE_PATH"], "signon-secrets.db")
    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
        return connection.execute(query, (identity, *arguments)).fetchall()


def stored_keys(identity):
    """The keys the daemon keeps in its store for IDENTITY."""
    return sorted(key for (key,) in _store(identity, "SELECT key FROM STORE WHERE identity_id = ?"))


def stored_value(identity, key):
    """What the daemon keeps in its store for IDENTITY under KEY: the bytes of
    a QByteArray, an int, or None. Read from the daemon's own database, as
    only a test can (the daemon hands stored data to the plugin, never to a
    client)."""
    rows = _store(identity, "SELECT value FROM STORE WHERE identity_id = ? AND key = ?", key)
    if not rows:
        return None
    value = bytes(rows[0][0])  # a QVariant in a QDataStream: type, null flag, data
    (variant_type,) = struct.unpack(">I", value[:4])
    if variant_type == 2:  # int
        return struct.unpack(">i", value[5:9])[0]
    if variant_type == 12:  # QByteArray
        (size,) = struct.unpack(">I", value[5:9])
        return b"" if size == 0xFFFFFFFF else value[9:9 + size]
    raise ValueError(f"stored {key} has type {variant_type}")
