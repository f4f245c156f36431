"""The client side of benchmarks/daemon/measure (runs inside the private daemon).

    session.py KESTAUTH_CLIENT SESSIONCLIENT [--json FILE] [--clients N] [--replacements N]

Drives one signond (whatever configuration the caller started it with) with a
long-lived libsignon-qt5 client (sessionclient, one session per identity and
method, reused as a well-behaved client application does) and with short-lived
kestauth-client processes, against the account-service emulator. Prints the
figures; never fails because something is slow.
"""

import argparse
import base64
import hashlib
import json
import os
import select
import signal
import statistics
import subprocess
import time
import urllib.parse
import urllib.request
import uuid

from oauthlib.oauth1 import Client

CONTROL = os.environ["KEST_ACCOUNT_SERVICE_CONTROL"]
STATE_DIR = os.environ["KEST_ACCOUNT_SERVICE_DIR"]
SIGN_IN_URL = "https://localhost:47443/rest/1.0/tokens"
USER, PASSWORD = "demo@example.com", "demo-password"
APP = {"ConsumerKey": "demo-app", "ConsumerSecret": "demo-secret", "ServerUrlValue": 5}
SIGN_IN = dict(APP, UserName=USER, Secret=PASSWORD)
PW_REQUEST = {"UserName": "bench-user", "Secret": "pw"}
# Errors of the daemon's own, not of a plugin: a crashed or vanished plugin
# process (1) and "Casting SessionData into subclass failed." (310).
DAEMON_ERRORS = (1, 310)


def control(path, body):
    request = urllib.request.Request(CONTROL + path, data=json.dumps(body).encode())
    with urllib.request.urlopen(request, timeout=30) as reply:
        return json.loads(reply.read() or b"null")


def median(values):
    return statistics.median(values) if values else None


def p90(values):
    return sorted(values)[min(len(values) - 1, int(0.9 * len(values)))] if values else None


def loadavg():
    return round(os.getloadavg()[0], 2)


class SessionClient:
    """sessionclient: one JSON request per line in, one JSON answer per line out."""

    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def request(self, identity, method, mechanism, data, repeat=1, timeout=120):
        line = {"identity": int(identity), "method": method, "mechanism": mechanism, "data": data, "repeat": repeat}
        self.proc.stdin.write(json.dumps(line) + "\n")
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise SystemExit(f"sessionclient: no answer to {mechanism} in {timeout} s (the session hangs)")
        answer = self.proc.stdout.readline()
        if not answer:
            raise SystemExit("sessionclient ended")
        return json.loads(answer)

    def times(self, identity, method, mechanism, data, repeat):
        """Round trips of a repeated request that must succeed."""
        answer = self.request(identity, method, mechanism, data, repeat)
        if "error" in answer:
            raise SystemExit(f"{mechanism} on identity {identity} failed: {answer['error']}")
        return answer["ms"]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


class Plugins:
    """The plugin processes of this daemon (told apart from other daemons' by
    their storage path), and which identity each serves."""

    def __init__(self):
        self.owner = {}   # identity -> pid

    @staticmethod
    def running(plugin_type):
        return {pid: start for pid, (argv, start) in Plugins.processes(b"signonpluginprocess").items()
                if plugin_type.encode() in argv[1:]}

    @staticmethod
    def running_named(name):
        return {pid: start for pid, (argv, start) in Plugins.processes(name).items()}

    @staticmethod
    def processes(name):
        """Processes of this daemon whose program name ends with NAME: pid -> (argv, start time)."""
        found = {}
        storage = os.environ["SSO_STORAGE_PATH"].encode()
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    argv = f.read().split(b"\0")
                with open(f"/proc/{pid}/environ", "rb") as f:
                    env = f.read()
                with open(f"/proc/{pid}/stat") as f:
                    stat = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if argv and argv[0].endswith(name) and storage in env and stat[0] != "Z":
                found[int(pid)] = (argv, int(stat[19]))
        return found

    def note(self, identity, plugin_type):
        """After a request of IDENTITY: its process is the newest one not known to serve another identity."""
        others = {pid for ident, pid in self.owner.items() if ident != identity}
        candidates = {pid: start for pid, start in self.running(plugin_type).items() if pid not in others}
        self.owner[identity] = max(candidates, key=candidates.get) if candidates else None
        return self.owner[identity]

    def kill(self, identity, settle=0.05):
        """SIGKILL the process serving IDENTITY, wait until the daemon has reaped
        it, and SETTLE seconds more."""
        pid = self.owner.get(identity)
        if pid is None:
            return False
        os.kill(pid, signal.SIGKILL)
        deadline = time.monotonic() + 5
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            time.sleep(0.002)
        time.sleep(settle)
        return True


def cpu_ms(*pids):
    """CPU time used so far by the processes PIDS, all threads, in milliseconds."""
    total = 0
    for pid in pids:
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
        except (OSError, TypeError):
            pass
    return total / 1e6


def cpu_ms_all(pid):
    """CPU time used so far by process PID, threads that have ended included
    (the emulator serves each connection on a thread of its own), in
    milliseconds of clock-tick resolution."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")


def emulator_pid():
    with open(os.path.join(STATE_DIR, "ready.json")) as f:
        return json.load(f)["pid"]


def memory(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("VmHWM", "VmRSS"):
                    fields[key] = round(int(value.split()[0]) / 1024.0, 1)
    except (OSError, TypeError):
        pass
    return fields


def short_lived(kestauth_client, *args, method="kestauth"):
    done = subprocess.run([kestauth_client, "--method", method, *args], capture_output=True, text=True, timeout=600)
    out = done.stdout.strip().splitlines()
    return json.loads(out[-1]) if out else {"error": {"code": None, "message": done.stderr.strip()}}


def identity(kestauth_client, method, user):
    answer = short_lived(kestauth_client, "create-identity", "--user-name", user, method=method)
    if "identity" not in answer:
        raise SystemExit(f"create-identity for {method} failed: {answer}")
    return answer["identity"]


# --- 1. warm "token" -------------------------------------------------------

def warm_token(s, kest, pw, repeat):
    s.times(kest, "kestauth", "token", APP, 20)
    s.times(pw, "password", "password", PW_REQUEST, 20)
    token = s.times(kest, "kestauth", "token", APP, repeat)
    password = s.times(pw, "password", "password", PW_REQUEST, repeat)
    return {"runs": len(token), "token_median_ms": median(token), "token_p90_ms": p90(token),
            "password_plugin_median_ms": median(password), "password_plugin_p90_ms": p90(password)}


# --- 2. first request after the plugin process was replaced ---------------

def after_kill(s, plugins, ident, method, mechanism, data, plugin_type, settle=0.05):
    """Kill IDENTITY's plugin process, then send requests until a plugin answers.
    Returns ([round trips], [codes]) of that sequence."""
    plugins.kill(ident, settle)
    times, codes = [], []
    for _ in range(3):
        answer = s.request(ident, method, mechanism, data)
        times.append(answer["ms"][0])
        code = answer["error"]["code"] if "error" in answer else 0
        codes.append(code)
        if code not in DAEMON_ERRORS:
            break
    # What the new process has used so far: start-up, loading, restoring
    # and answering.
    return times, codes, cpu_ms(plugins.note(ident, plugin_type))


def replacements(s, plugins, kest, kest_empty, pw, rounds):
    rows = {"token": [], "password": [], "fresh": [], "warm": [], "settled": []}
    for i in range(rounds):
        rows["warm"].extend(s.times(kest, "kestauth", "token", APP, 5))
        for sample, settle in (("token", 0.05), ("settled", 1.0)):
            # Does the daemon's own error depend on how soon the next request comes?
            if sample == "settled" and i >= 5:
                continue
            rows[sample].append(after_kill(s, plugins, kest, "kestauth", "token", APP, "kestauth", settle))
            if rows[sample][-1][1][-1] != 0:
                # Nothing was restored: the client must sign in again.
                s.times(kest, "kestauth", "signIn", SIGN_IN, 1)
        rows["password"].append(after_kill(s, plugins, pw, "password", "password", PW_REQUEST, "password"))
        # A fresh kestauth process with nothing to restore: an unknown client's
        # "userId" answers 602 from the plugin itself.
        rows["fresh"].append(after_kill(s, plugins, kest_empty, "kestauth", "userId",
                                        {"ConsumerKey": "bench-probe", "ConsumerSecret": "x"}, "kestauth"))

    def summary(samples, good):
        first = [t[0] for t, c, cpu in samples]
        first_ok = [t[0] for t, c, cpu in samples if c[0] == good]
        answered = [t[-1] for t, c, cpu in samples if c[-1] == good]
        after_daemon_error = [t[1] for t, c, cpu in samples if len(c) > 1 and c[0] in DAEMON_ERRORS]
        return {"replacements": len(samples),
                "new_process_cpu_median_ms": median([cpu for t, c, cpu in samples]),
                "first_request_median_ms": median(first),
                "first_request_answered_by_plugin": len(first_ok),
                "first_request_daemon_error": sum(1 for t, c, cpu in samples if c[0] in DAEMON_ERRORS),
                "first_codes": sorted({c[0] for t, c, cpu in samples}),
                "first_answer_ok_median_ms": median(first_ok),
                "request_after_daemon_error_median_ms": median(after_daemon_error),
                "answered_as_expected": len(answered),
                "answered_median_ms": median(answered),
                "until_answered_median_ms": median([sum(t) for t, c, cpu in samples if c[-1] == good]),
                "codes": [c for t, c, cpu in samples]}

    return {"warm_token_median_ms": median(rows["warm"]),
            "kestauth_token": summary(rows["token"], 0),
            "kestauth_token_1s_after_kill": summary(rows["settled"], 0),
            "password_plugin": summary(rows["password"], 0),
            "kestauth_nothing_to_restore": summary(rows["fresh"], 602)}


def signond_pid():
    pids = [pid for pid, start in Plugins.running_named(b"signond").items()]
    return pids[0] if pids else None


def after_idle(s, plugins, kest, pw, idle):
    """The first requests after IDLE seconds without any: on the stock
    configuration the daemon has replaced both plugin processes meanwhile
    (and may itself have quit and been started again)."""
    daemon = signond_pid()
    time.sleep(idle)
    first = s.request(kest, "kestauth", "token", APP)
    row = {"token_ms": first["ms"][0], "token_code": first.get("error", {}).get("code", 0)}
    if "error" in first:
        s.times(kest, "kestauth", "signIn", SIGN_IN, 1)
    first = s.request(pw, "password", "password", PW_REQUEST)
    row.update(password_ms=first["ms"][0], password_code=first.get("error", {}).get("code", 0),
               kestauth_process_replaced=plugins.owner.get(kest) != plugins.note(kest, "kestauth"),
               daemon_restarted=daemon != signond_pid())
    plugins.note(pw, "password")
    return row


# --- 3. signIn - ensureToken against curl --------------------------------

def signed_sign_in():
    """A sign-in request as the plugin sends it: digest, body and OAuth header made anew."""
    created = str(int(time.time()))
    nonce = "{%s}" % uuid.uuid4()
    b64sha1 = lambda text: base64.b64encode(hashlib.sha1(text.encode()).digest()).decode()
    digest = b64sha1(nonce + created + b64sha1(f"/accounts/{USER}/{PASSWORD}"))
    xml = ('<?xml version="1.0" encoding="UTF-8"?><tokenCreationRequest '
           'xmlns="http://account.kest.example/schemas/rest/v1_0"><digestAuth>'
           f"<username>{USER}</username><nonce>{nonce}</nonce><created>{created}</created>"
           f"<digest>{digest}</digest></digestAuth><checkTerms>true</checkTerms></tokenCreationRequest>")
    body = "XMLContent=" + urllib.parse.quote(xml, safe="")
    client = Client(APP["ConsumerKey"], client_secret=APP["ConsumerSecret"], realm="https://account.kest.example",
                    nonce="{%s}" % uuid.uuid4())
    # The service signs the URL without its port.
    _, headers, _ = client.sign("https://localhost/rest/1.0/tokens", http_method="POST", body=body,
                                headers={"Content-Type": "application/x-www-form-urlencoded"})
    return body, headers["Authorization"]


def curl_sign_ins(count):
    """COUNT sign-ins in one curl process, one kept-alive connection; the
    per-request times of all but the first (which opens the connection)."""
    command = ["curl"]
    for i in range(count):
        body, authorization = signed_sign_in()
        if i:
            command.append("--next")   # --next resets every option: repeat them
        command += ["--cacert", os.path.join(STATE_DIR, "ca.pem"), "-sS", "-o", "/dev/null", "-X", "POST",
                    "-H", "rest-verb: POST", "-H", "Authorization: " + authorization,
                    "-H", "Content-Type: application/x-www-form-urlencoded", "-H", "Accept-Language: en-GB",
                    "-H", "X-Taliq-Original-User-Agent: ZoVA/2.0 (bench)", "--data-binary", body,
                    "-w", "%{http_code} %{num_connects} %{time_total}\\n", SIGN_IN_URL]
    out = subprocess.run(command, capture_output=True, text=True, timeout=300)
    rows = [line.split() for line in out.stdout.splitlines() if line.strip()]
    if len(rows) != count or {r[0] for r in rows} != {"200"}:
        raise SystemExit(f"curl sign-in failed: {rows} {out.stderr}")
    if sum(int(r[1]) for r in rows[1:]):
        raise SystemExit("curl opened more than one connection")
    return [float(r[2]) * 1000 for r in rows[1:]]


def network_part(s, plugins, kest, rounds, per_round):
    sign_in, ensure, curl = [], [], []
    s.times(kest, "kestauth", "signIn", SIGN_IN, 3)   # the plugin's connection is open from here on
    # CPU time per request of each party, to tell where the time goes.
    plugin, daemon, emulator = plugins.note(kest, "kestauth"), signond_pid(), emulator_pid()
    cpu = {key: 0.0 for key in ("signIn_plugin", "signIn_daemon", "signIn_emulator", "ensureToken_plugin",
                                "ensureToken_daemon", "curl_emulator", "curl_process")}

    def block(name, run, *parties):
        used = lambda pid: cpu_ms_all(pid) if pid == emulator else cpu_ms(pid)
        before = [used(pid) for pid, _ in parties]
        result = run()
        for (pid, key), was in zip(parties, before):
            cpu[key] += used(pid) - was
        return result

    for _ in range(rounds):
        sign_in.extend(block("signIn", lambda: s.times(kest, "kestauth", "signIn", SIGN_IN, per_round),
                             (plugin, "signIn_plugin"), (daemon, "signIn_daemon"), (emulator, "signIn_emulator")))
        ensure.extend(block("ensure", lambda: s.times(kest, "kestauth", "privateMechanism_ensureToken", SIGN_IN,
                                                      per_round),
                            (plugin, "ensureToken_plugin"), (daemon, "ensureToken_daemon")))
        children = os.times()
        curl.extend(block("curl", lambda: curl_sign_ins(per_round + 1), (emulator, "curl_emulator")))
        after = os.times()
        cpu["curl_process"] += 1000 * (after.children_user - children.children_user
                                       + after.children_system - children.children_system)
    net = median(sign_in) - median(ensure)
    n = rounds * per_round
    return {"runs": len(sign_in), "signIn_median_ms": median(sign_in), "signIn_p90_ms": p90(sign_in),
            "ensureToken_median_ms": median(ensure), "network_and_service_ms": net,
            "curl_kept_alive_median_ms": median(curl), "curl_p90_ms": p90(curl),
            "ratio_to_curl": net / median(curl),
            "cpu_ms_per_request": {key: value / (n + rounds if key == "curl_process" else n)
                                   for key, value in cpu.items()}}


# --- 4. "userId" after many short-lived clients -------------------------

def user_id_round_trips(s, plugins, kest, pw, repeat):
    s.times(kest, "kestauth", "userId", APP, 5)
    s.times(pw, "password", "password", PW_REQUEST, 5)
    kest_ms, pw_ms = [], []
    daemon, plugin = signond_pid(), plugins.note(kest, "kestauth")
    cpu = {"kestauth_daemon": 0.0, "kestauth_plugin": 0.0, "password_daemon": 0.0}
    for _ in range(4):   # interleaved, so both see the same load
        before = cpu_ms(daemon), cpu_ms(plugin)
        kest_ms.extend(s.times(kest, "kestauth", "userId", APP, repeat // 4))
        middle = cpu_ms(daemon)
        cpu["kestauth_daemon"] += middle - before[0]
        cpu["kestauth_plugin"] += cpu_ms(plugin) - before[1]
        pw_ms.extend(s.times(pw, "password", "password", PW_REQUEST, repeat // 4))
        cpu["password_daemon"] += cpu_ms(daemon) - middle
    return {"userId_median_ms": median(kest_ms), "userId_p90_ms": p90(kest_ms),
            "password_plugin_median_ms": median(pw_ms), "password_plugin_p90_ms": p90(pw_ms), "load": loadavg(),
            "cpu_ms_per_request": {k: round(v / (4 * (repeat // 4)), 3) for k, v in cpu.items()}}


def many_clients(s, plugins, kestauth_client, kest, pw, clients, repeat, idle):
    control("consumers", [{"key": f"bench-{i}", "secret": f"bench-secret-{i}"} for i in range(clients)])
    checkpoints = sorted({0, clients // 4, clients // 2, 3 * clients // 4, clients})
    rows, failures, started = [], {}, time.monotonic()
    done = 0
    for mark in checkpoints:
        # Each short-lived kestauth client is an application of its own: it
        # signs in with its own consumer key, once, and exits. Each password
        # client beside it asks for its password once: both identities see
        # the same number of past clients.
        while done < mark:
            for answer in (short_lived(kestauth_client, "process", "--identity", str(kest), "signIn",
                                       f"ConsumerKey=bench-{done}", f"ConsumerSecret=bench-secret-{done}",
                                       "ServerUrlValue:int=5", f"UserName={USER}", f"Secret={PASSWORD}"),
                           short_lived(kestauth_client, "process", "--identity", str(pw), "password",
                                       *(f"{k}={v}" for k, v in PW_REQUEST.items()), method="password")):
                if "error" in answer:
                    code = str(answer["error"].get("code"))
                    failures[code] = failures.get(code, 0) + 1
            done += 1
        row = {"past_clients": done, "elapsed_s": round(time.monotonic() - started, 1)}
        row.update(user_id_round_trips(s, plugins, kest, pw, repeat))
        row["kestauth_plugin_memory_mb"] = memory(plugins.note(kest, "kestauth"))
        rows.append(row)
    # On the stock configuration the daemon drops a session object after 30
    # idle seconds: what is left once the clients' sessions are gone.
    row = {"past_clients": done, "after_idle_s": idle, "first_after_idle": after_idle(s, plugins, kest, pw, idle)}
    row.update(user_id_round_trips(s, plugins, kest, pw, repeat))
    rows.append(row)
    return {"clients": clients, "failed_short_lived_requests": failures, "checkpoints": rows}


def summary(f):
    """The figures that the goals are about, one line each."""
    fmt = lambda v: "-" if v is None else f"{v:.2f}"
    w, r, n, m = f["1_warm_token"], f["2_after_replacement"], f["3_sign_in_network"], f["4_many_clients"]
    k, pw, fresh = r["kestauth_token"], r["password_plugin"], r["kestauth_nothing_to_restore"]
    print(f"\n{f['date']}, {f['configuration']}, load {f['load_at_start']} -> {f['load_at_end']}")
    print(f"1. warm token: median {fmt(w['token_median_ms'])} ms, p90 {fmt(w['token_p90_ms'])} ms "
          f"(n={w['runs']}); password plugin {fmt(w['password_plugin_median_ms'])} ms")
    print(f"2. after SIGKILL (n={k['replacements']}): first request got the daemon's error "
          f"{k['first_request_daemon_error']}/{k['replacements']} times ({fmt(k['first_request_median_ms'])} ms); "
          f"token answered {k['answered_as_expected']}/{k['replacements']}, median {fmt(k['answered_median_ms'])} ms "
          f"vs warm {fmt(r['warm_token_median_ms'])} ms: {fmt((k['answered_median_ms'] or 0) - r['warm_token_median_ms'])}"
          f" ms over (goal: <= 2); with the daemon's error before it: {fmt(k['until_answered_median_ms'])} ms")
    s1 = r["kestauth_token_1s_after_kill"]
    print(f"   1 s after the kill: daemon's error {s1['first_request_daemon_error']}/{s1['replacements']}; "
          f"password plugin: error {pw['first_request_daemon_error']}/{pw['replacements']}, "
          f"answer {fmt(pw['answered_median_ms'])} ms; kestauth with nothing to restore: "
          f"answer {fmt(fresh['answered_median_ms'])} ms")
    print(f"   CPU of the new process up to its answer: kestauth with restore {fmt(k['new_process_cpu_median_ms'])} ms,"
          f" nothing to restore {fmt(fresh['new_process_cpu_median_ms'])} ms, password plugin "
          f"{fmt(pw['new_process_cpu_median_ms'])} ms")
    print(f"3. signIn {fmt(n['signIn_median_ms'])} - ensureToken {fmt(n['ensureToken_median_ms'])} = "
          f"{fmt(n['network_and_service_ms'])} ms; curl {fmt(n['curl_kept_alive_median_ms'])} ms; "
          f"ratio {fmt(n['ratio_to_curl'])} (goal: <= 1.2)")
    print("   CPU ms per request: " + ", ".join(f"{k} {v:.2f}" for k, v in n["cpu_ms_per_request"].items()))
    print("4. past clients   userId ms   password ms   load   CPU ms per request: daemon (kestauth, password), plugin")
    for row in m["checkpoints"]:
        label = f"{row['past_clients']}" + (f" +{row['after_idle_s']} s idle" if "after_idle_s" in row else "")
        c = row["cpu_ms_per_request"]
        print(f"   {label:<15} {fmt(row['userId_median_ms']):>9}   {fmt(row['password_plugin_median_ms']):>11}"
              f"   {row['load']:<5}  {fmt(c['kestauth_daemon'])}, {fmt(c['password_daemon'])}, {fmt(c['kestauth_plugin'])}")
    idles = f["2b_after_reaping"] + [m["checkpoints"][-1]["first_after_idle"]]
    print("2b. first request after the daemon reaped the plugin processes (idle):")
    for row in idles:
        print(f"   token {fmt(row['token_ms'])} ms (code {row['token_code']}), password {fmt(row['password_ms'])} ms"
              f" (code {row['password_code']}); kestauth process replaced: {row['kestauth_process_replaced']}, "
              f"daemon restarted: {row['daemon_restarted']}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestauth_client")
    parser.add_argument("sessionclient")
    parser.add_argument("--json")
    parser.add_argument("--clients", type=int, default=1000)
    parser.add_argument("--replacements", type=int, default=30)
    parser.add_argument("--repeat", type=int, default=300)
    parser.add_argument("--idle", type=int, default=35)
    parser.add_argument("--reapings", type=int, default=2)
    args = parser.parse_args()

    figures = {"date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
               "configuration": os.path.join(os.environ["SSO_CONFIG_FILE_DIR"], "signond.conf")
               if os.environ.get("SSO_CONFIG_FILE_DIR") else "/etc/signond.conf (packaged)",
               "load_at_start": loadavg()}
    kest = identity(args.kestauth_client, "kestauth", USER)
    kest_empty = identity(args.kestauth_client, "kestauth", USER)
    pw = identity(args.kestauth_client, "password", "bench-user")
    s = SessionClient(args.sessionclient)
    plugins = Plugins()
    s.times(kest, "kestauth", "signIn", SIGN_IN, 1)
    plugins.note(kest, "kestauth")
    s.times(pw, "password", "password", PW_REQUEST, 1)
    plugins.note(pw, "password")
    s.request(kest_empty, "kestauth", "userId", {"ConsumerKey": "bench-probe", "ConsumerSecret": "x"})
    plugins.note(kest_empty, "kestauth")

    report = lambda name, value: (figures.__setitem__(name, value), print(json.dumps({name: value}), flush=True))
    report("1_warm_token", warm_token(s, kest, pw, args.repeat))
    report("2_after_replacement", replacements(s, plugins, kest, kest_empty, pw, args.replacements))
    report("2b_after_reaping", [after_idle(s, plugins, kest, pw, args.idle) for _ in range(args.reapings)])
    report("3_sign_in_network", network_part(s, plugins, kest, 5, 20))
    report("4_many_clients", many_clients(s, plugins, args.kestauth_client, kest, pw, args.clients,
                                          args.repeat, args.idle))
    figures["load_at_end"] = loadavg()
    s.close()
    summary(figures)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)


main()
