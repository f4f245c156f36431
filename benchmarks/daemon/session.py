"""The client side of benchmarks/daemon/measure (runs inside the private daemon)."""

import json
import os
import statistics
import subprocess
import sys
import time
import urllib.request

CLIENT = sys.argv[1]
CONTROL = os.environ["KEST_ACCOUNT_SERVICE_CONTROL"]
EMULATOR = "https://localhost:47443/rest/1.0/tokens"
APP = ["ConsumerKey=demo-app", "ConsumerSecret=demo-secret", "ServerUrlValue:int=5"]
SIGN_IN = APP + ["UserName=demo@example.com", "Secret=demo-password"]


def control(path, body):
    request = urllib.request.Request(CONTROL + path, data=json.dumps(body).encode())
    with urllib.request.urlopen(request, timeout=30) as reply:
        return json.loads(reply.read() or b"null")


def client(*args, method="kestauth"):
    done = subprocess.run([CLIENT, "--method", method, *args], capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise SystemExit(f"kestauth-client {' '.join(args)} failed: {done.stdout} {done.stderr}")
    timing = [json.loads(line)["timing"] for line in done.stderr.splitlines() if line.startswith('{"timing"')]
    return json.loads(done.stdout), (timing[0] if timing else None)


def identity(method, user):
    return str(client("create-identity", "--user-name", user, method=method)[0]["identity"])


def plugin_pid(plugin_type):
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read()
        except OSError:
            continue
        if argv and argv[0].endswith(b"signonpluginprocess") and plugin_type.encode() in argv[1:] \
                and os.environ["SSO_STORAGE_PATH"].encode() in env:
            return pid
    return None


def memory(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                fields[key] = int(value.split()[0]) / 1024.0
    return fields


def curl_times(count, reuse):
    args = ["curl", "-s", "-X", "POST", "-H", "rest-verb: POST", "-w", "%{time_total}\n"]
    if reuse:
        out = subprocess.run(args + ["-o", "/dev/null", EMULATOR] * count, capture_output=True, text=True).stdout
        times = [float(t) * 1000 for t in out.split()][1:]  # the first opens the connection
    else:
        times = [float(subprocess.run(args + ["-o", "/dev/null", EMULATOR], capture_output=True, text=True).stdout) * 1000
                 for _ in range(count)]
    return statistics.median(times)


def main():
    kest = identity("kestauth", "demo@example.com")
    password = identity("password", "bench-user")
    pw_args = ["process", "--identity", password, "password", "UserName=bench-user", "Secret=pw"]

    client("process", "--identity", kest, "signIn", *SIGN_IN)
    _, kest_user_id = client("process", "--identity", kest, "--repeat", "300", "userId", *APP)
    _, pw_round_trip = client(*pw_args[:3], "--repeat", "300", *pw_args[3:], method="password")
    _, kest_sign_in = client("process", "--identity", kest, "--repeat", "100", "signIn", *SIGN_IN)
    curl_fresh = curl_times(50, reuse=False)
    curl_reused = curl_times(51, reuse=True)

    kest_pid, pw_pid = plugin_pid("kestauth"), plugin_pid("password")
    kest_mem, pw_mem = memory(kest_pid), memory(pw_pid)

    # A thousand client applications, each signed in with a token and a
    # running refresh timer.
    clients = 1000
    control("consumers", [{"key": f"bench-{i}", "secret": f"bench-secret-{i}"} for i in range(clients)])
    started = time.monotonic()
    for i in range(clients):
        client("process", "--identity", kest, "signIn", f"ConsumerKey=bench-{i}",
               f"ConsumerSecret=bench-secret-{i}", "ServerUrlValue:int=5",
               "UserName=demo@example.com", "Secret=demo-password")
    sign_in_all = time.monotonic() - started
    kest_mem_many = memory(kest_pid)
    _, kest_user_id_many = client("process", "--identity", kest, "--repeat", "300", "userId", *APP)
    _, pw_round_trip_many = client(*pw_args[:3], "--repeat", "300", *pw_args[3:], method="password")

    m = lambda t: t["median_ms"]
    print(json.dumps({
        "userId_round_trip_ms": {"kestauth": m(kest_user_id), "password_plugin": m(pw_round_trip),
                                 "ratio": m(kest_user_id) / m(pw_round_trip)},
        "signIn_round_trip_ms": {"kestauth": m(kest_sign_in), "password_plugin": m(pw_round_trip),
                                 "curl_fresh_connection": curl_fresh, "curl_reused_connection": curl_reused,
                                 "budget_reused": m(pw_round_trip) + curl_reused + 1,
                                 "budget_fresh": m(pw_round_trip) + curl_fresh + 1},
        "plugin_memory_mb": {"kestauth": kest_mem, "password_plugin": pw_mem,
                             "peak_ratio": kest_mem["VmHWM"] / pw_mem["VmHWM"]},
        "with_1000_clients": {"signIn_all_s": sign_in_all, "memory_mb": kest_mem_many,
                              "added_rss_mb": kest_mem_many["VmRSS"] - kest_mem["VmRSS"],
                              "userId_round_trip_ms": m(kest_user_id_many),
                              "password_plugin_round_trip_ms": m(pw_round_trip_many)},
    }, indent=1))


main()
