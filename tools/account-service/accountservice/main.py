"""Command line: start the service and its control interface, then say so."""

import argparse
import json
import logging
import os
import signal
import ssl
import sys
import threading

from . import certificates
from .clock import Clock
from .control import Control
from .faults import Counters, Faults
from .httpio import Listener
from .oauthcheck import NonceCache
from .service import AccountService
from .store import Store
from .transport import Transport

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_args(argv):
    p = argparse.ArgumentParser(prog="account-service",
                                description="Local stand-in for the Kest account service.")
    p.add_argument("--port", type=int, default=47443, help="HTTPS port (0: any free port)")
    p.add_argument("--control-port", type=int, default=47444,
                   help="plain-HTTP control port on 127.0.0.1 (0: any free port)")
    p.add_argument("--bind", default="127.0.0.1,::1",
                   help="comma-separated loopback addresses for the HTTPS port")
    p.add_argument("--state-dir", default=os.environ.get("KEST_ACCOUNT_SERVICE_DIR",
                                                         "/tmp/kest-account-service"),
                   help="where the CA, the certificate and the ready file go")
    p.add_argument("--seed", default=os.path.join(HERE, "seed.json"), help="seed data (JSON)")
    p.add_argument("--cert", help="server certificate (PEM) to use instead of generating one")
    p.add_argument("--key", help="private key of --cert")
    p.add_argument("--ca", help="CA certificate that issued --cert (reported only)")
    p.add_argument("--ready-file", help="JSON file written once listening (default STATE_DIR/ready.json)")
    p.add_argument("--clock-offset", type=float, default=0.0, help="initial service clock offset, seconds")
    p.add_argument("--log-level", default="INFO", help="DEBUG, INFO, WARNING")
    args = p.parse_args(argv)
    if bool(args.cert) != bool(args.key):
        p.error("--cert and --key go together")
    return args


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(["http/1.1"])
    return context


def write_ready(path, info):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(info, f, indent=1)
        f.write("\n")
    os.replace(tmp, path)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    logging.basicConfig(level=getattr(logging, args.log_level.upper(), logging.INFO),
                        format="account-service: %(message)s", stream=sys.stderr)
    os.makedirs(args.state_dir, exist_ok=True)
    if args.cert:
        ca, cert, key = args.ca, args.cert, args.key
        certificate_files = {"valid": cert}
    else:
        ca, cert, key = certificates.ensure(args.state_dir)
        certificate_files = certificates.variants(args.state_dir)

    def load_seed():
        with open(args.seed, encoding="utf-8") as f:
            return json.load(f)

    service = AccountService(Store(load_seed()), Clock(args.clock_offset), Faults(), Counters(), NonceCache())
    contexts = {name: tls_context(path, key) for name, path in certificate_files.items()}
    try:
        listener = Listener([a.strip() for a in args.bind.split(",") if a.strip()], args.port,
                            service, contexts["valid"])
        control = Control(service, load_seed, Transport(listener, contexts))
        control_listener = Listener(["127.0.0.1"], args.control_port, control)
    except OSError as e:
        print("account-service: cannot listen: %s" % e, file=sys.stderr)
        return 1
    listener.start()
    control_listener.start()

    ready_file = args.ready_file or os.path.join(args.state_dir, "ready.json")
    info = {"pid": os.getpid(), "port": listener.port, "controlPort": control_listener.port,
            "baseUrl": "https://localhost:%d/rest/1.0/" % listener.port,
            "controlUrl": "http://127.0.0.1:%d/_control/" % control_listener.port,
            "ca": ca, "cert": cert, "key": key}
    write_ready(ready_file, info)
    print("listening %s control %s ca %s" % (info["baseUrl"], info["controlUrl"], ca), flush=True)

    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    stop.wait()
    listener.close()
    control_listener.close()
    try:
        os.remove(ready_file)
    except OSError:
        pass
    return 0
