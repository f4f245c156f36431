"""A test CA and a server certificate for localhost, made with the openssl command-line tool.

Besides the good certificate the same CA issues, for the same key, two bad
ones that the control interface can switch to: one for another host name and
one that expired long ago.
"""

import fcntl
import os
import subprocess
import tempfile

SERVER_EXTENSIONS = """\
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1, IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""
WRONG_HOST_EXTENSIONS = SERVER_EXTENSIONS.replace("DNS:localhost, IP:127.0.0.1, IP:::1", "DNS:wrong-host.example")
# Past dates need "openssl ca": "openssl x509 -req" starts every certificate now.
EXPIRED_CA_CONFIG = """\
[ca]
default_ca = test
[test]
database = index.txt
serial = serial
new_certs_dir = .
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
"""
EXPIRED_DATES = ("20200101000000Z", "20200201000000Z")
# Certificate name -> file name in the state directory (all for server.key).
VARIANTS = {"valid": "server.pem", "wrongHost": "server-wrong-host.pem", "expired": "server-expired.pem"}


def _openssl(*args):
    subprocess.run(("openssl",) + args, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _usable(ca, cert, key):
    """True when the files exist, the certificate is valid for another day and chains to the CA."""
    variants = [os.path.join(os.path.dirname(cert), name) for name in VARIANTS.values()]
    if not all(os.path.exists(p) for p in [ca, cert, key] + variants):
        return False
    try:
        _openssl("x509", "-checkend", "86400", "-noout", "-in", cert)
        _openssl("x509", "-checkend", "86400", "-noout", "-in", ca)
        _openssl("verify", "-CAfile", ca, cert)
    except subprocess.CalledProcessError:
        return False
    return True


def ensure(state_dir):
    """Returns (ca path, certificate path, key path) in state_dir, creating them when needed.

    Kept across restarts so that a trust store prepared once stays valid.
    """
    os.makedirs(state_dir, exist_ok=True)
    ca = os.path.join(state_dir, "ca.pem")
    cert = os.path.join(state_dir, "server.pem")
    key = os.path.join(state_dir, "server.key")
    with open(os.path.join(state_dir, ".certificates.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not _usable(ca, cert, key):
            _create(state_dir, ca, cert, key)
    return ca, cert, key


def variants(state_dir):
    """Certificate name ("valid", "wrongHost", "expired") -> path, all for the key of ensure()."""
    return {name: os.path.join(state_dir, file) for name, file in VARIANTS.items()}


def _create(state_dir, ca, cert, key):
    with tempfile.TemporaryDirectory(dir=state_dir) as work:
        ca_key = os.path.join(work, "ca.key")
        ca_tmp = os.path.join(work, "ca.pem")
        key_tmp = os.path.join(work, "server.key")
        csr = os.path.join(work, "server.csr")
        cert_tmp = os.path.join(work, "server.pem")
        ext = os.path.join(work, "server.ext")
        with open(ext, "w") as f:
            f.write(SERVER_EXTENSIONS)
        ec = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes")
        _openssl("req", "-x509", "-new", *ec, "-keyout", ca_key, "-out", ca_tmp,
                 "-days", "3650", "-subj", "/O=Kest test/CN=Kest account service test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                 "-addext", "subjectKeyIdentifier=hash")
        _openssl("req", "-new", *ec, "-keyout", key_tmp, "-out", csr,
                 "-subj", "/O=Kest test/CN=localhost")
        _openssl("x509", "-req", "-in", csr, "-CA", ca_tmp, "-CAkey", ca_key,
                 "-set_serial", "0x" + os.urandom(8).hex(), "-days", "825",
                 "-extfile", ext, "-out", cert_tmp)
        # Another name in the subject too: Qt 5 accepts a common name that
        # matches even when the alternative names do not.
        wrong_tmp = os.path.join(work, "wrong-host.pem")
        wrong_csr = os.path.join(work, "wrong-host.csr")
        with open(ext, "w") as f:
            f.write(WRONG_HOST_EXTENSIONS)
        _openssl("req", "-new", "-key", key_tmp, "-out", wrong_csr, "-subj", "/O=Kest test/CN=wrong-host.example")
        _openssl("x509", "-req", "-in", wrong_csr, "-CA", ca_tmp, "-CAkey", ca_key,
                 "-set_serial", "0x" + os.urandom(8).hex(), "-days", "825",
                 "-extfile", ext, "-out", wrong_tmp)
        expired_tmp = os.path.join(work, "expired.pem")
        with open(ext, "w") as f:
            f.write(SERVER_EXTENSIONS)
        with open(os.path.join(work, "ca.cnf"), "w") as f:
            f.write(EXPIRED_CA_CONFIG)
        open(os.path.join(work, "index.txt"), "w").close()
        subprocess.run(("openssl", "ca", "-batch", "-config", "ca.cnf", "-cert", ca_tmp, "-keyfile", ca_key,
                        "-in", csr, "-out", expired_tmp, "-startdate", EXPIRED_DATES[0],
                        "-enddate", EXPIRED_DATES[1], "-extfile", ext, "-rand_serial", "-notext"),
                       check=True, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.chmod(key_tmp, 0o600)
        # The CA key is not kept: nothing else is ever signed with it.
        directory = os.path.dirname(cert)
        for tmp, final in ((key_tmp, key), (wrong_tmp, os.path.join(directory, VARIANTS["wrongHost"])),
                           (expired_tmp, os.path.join(directory, VARIANTS["expired"])), (cert_tmp, cert),
                           (ca_tmp, ca)):
            os.replace(tmp, final)
