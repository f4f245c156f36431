"""A small HTTP/1.1 server core: keep-alive, TCP_NODELAY, one write per response.

Python's stock BaseHTTPRequestHandler writes the header block and the body in
separate writes; on a kept-alive connection the second write then waits for
the peer's delayed acknowledgement (tens of milliseconds on loopback). Here
every response is built whole and sent with a single sendall().
"""

import logging
import socket
import struct
import threading
from urllib.parse import parse_qsl, urlsplit

log = logging.getLogger("account-service")

MAX_HEADER_BYTES = 64 * 1024
MAX_BODY_BYTES = 1024 * 1024
IDLE_TIMEOUT = 120.0

REASONS = {
    100: "Continue", 200: "OK", 201: "Created", 204: "No Content",
    400: "Bad Request", 401: "Unauthorized", 403: "Forbidden", 404: "Not Found",
    405: "Method Not Allowed", 408: "Request Timeout", 409: "Conflict",
    411: "Length Required", 413: "Payload Too Large", 415: "Unsupported Media Type",
    422: "Unprocessable Entity", 431: "Request Header Fields Too Large",
    500: "Internal Server Error", 501: "Not Implemented", 502: "Bad Gateway",
    503: "Service Unavailable", 504: "Gateway Timeout",
}


class ProtocolError(Exception):
    def __init__(self, status, text):
        super().__init__(text)
        self.status = status


class Request:
    def __init__(self, method, target, version, headers, body, peer=None):
        self.method = method
        self.target = target
        self.version = version
        self.headers = headers          # list of (name, value) as received
        self._lower = {}
        for name, value in headers:
            self._lower.setdefault(name.lower(), value)
        self.body = body
        self.peer = peer
        parts = urlsplit(target)
        self.path = parts.path
        self.query = parts.query

    def header(self, name, default=None):
        return self._lower.get(name.lower(), default)

    @property
    def body_text(self):
        return self.body.decode("utf-8", "replace")

    def form(self):
        """Fields of a form-encoded body (the last value of a repeated name wins)."""
        try:
            return dict(parse_qsl(self.body_text, keep_blank_values=True))
        except ValueError:
            return {}

    @property
    def keep_alive(self):
        connection = (self.header("connection") or "").lower()
        if self.version == "HTTP/1.0":
            return "keep-alive" in connection
        return "close" not in connection


class Response:
    """A whole answer. fault: None, "drop" (close silently), "reset" (TCP reset)
    or "partial" (send the first half, then close)."""

    def __init__(self, status=200, body=b"", content_type="application/xml; charset=utf-8",
                 headers=None, close=False, fault=None):
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.content_type = content_type
        self.headers = list(headers or [])
        self.close = close
        self.fault = fault

    def to_bytes(self, keep_alive):
        lines = ["HTTP/1.1 %d %s" % (self.status, REASONS.get(self.status, "Status"))]
        lines += ["%s: %s" % (name, value) for name, value in self.headers]
        if self.body:
            lines.append("Content-Type: " + self.content_type)
        lines.append("Content-Length: %d" % len(self.body))
        lines.append("Connection: " + ("keep-alive" if keep_alive and not self.close else "close"))
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + self.body


def _read_line(rfile, limit):
    line = rfile.readline(limit + 1)
    if len(line) > limit:
        raise ProtocolError(431, "header line too long")
    return line


def read_request(rfile, wfile_sock, peer=None):
    """One request from the stream, or None at a clean end of the connection."""
    line = _read_line(rfile, MAX_HEADER_BYTES)
    while line in (b"\r\n", b"\n"):      # tolerate blank lines between requests
        line = _read_line(rfile, MAX_HEADER_BYTES)
    if not line:
        return None
    try:
        method, target, version = line.decode("latin-1").rstrip("\r\n").split(" ")
    except ValueError:
        raise ProtocolError(400, "malformed request line") from None
    if version not in ("HTTP/1.1", "HTTP/1.0"):
        raise ProtocolError(400, "unsupported protocol version")
    headers = []
    total = 0
    while True:
        line = _read_line(rfile, MAX_HEADER_BYTES)
        total += len(line)
        if total > MAX_HEADER_BYTES:
            raise ProtocolError(431, "header block too large")
        if line in (b"\r\n", b"\n", b""):
            break
        name, sep, value = line.decode("latin-1").partition(":")
        if not sep:
            raise ProtocolError(400, "malformed header line")
        headers.append((name.strip(), value.strip()))
    request = Request(method, target, version, headers, b"", peer)
    if (request.header("expect") or "").lower() == "100-continue":
        wfile_sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
    if "chunked" in (request.header("transfer-encoding") or "").lower():
        request.body = _read_chunked(rfile)
    else:
        try:
            length = int(request.header("content-length") or 0)
        except ValueError:
            raise ProtocolError(400, "bad Content-Length") from None
        if length < 0:
            raise ProtocolError(400, "bad Content-Length")
        if length > MAX_BODY_BYTES:
            raise ProtocolError(413, "request body larger than %d bytes" % MAX_BODY_BYTES)
        request.body = rfile.read(length) if length else b""
        if len(request.body) != length:
            return None
    return request


def _read_chunked(rfile):
    body = bytearray()
    while True:
        size_line = _read_line(rfile, 1024)
        try:
            size = int(size_line.split(b";")[0].strip(), 16)
        except ValueError:
            raise ProtocolError(400, "bad chunk size") from None
        if size == 0:
            while _read_line(rfile, MAX_HEADER_BYTES) not in (b"\r\n", b"\n", b""):
                pass
            return bytes(body)
        if len(body) + size > MAX_BODY_BYTES:
            raise ProtocolError(413, "request body larger than %d bytes" % MAX_BODY_BYTES)
        body += rfile.read(size)
        rfile.readline(3)


def _abort(sock, rfile, how):
    """Ends the connection at once: a plain close ("drop") or a TCP reset ("reset")."""
    try:
        rfile.close()       # the reader holds a reference that would keep the socket open
        if how == "reset":
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        else:
            sock.shutdown(socket.SHUT_RDWR)
        sock.close()
    except OSError:
        pass


def serve_connection(raw, peer, handler, tls_context=None, connections=None):
    """Answers requests on one connection until it closes.

    handler(request) returns a Response; handler.protocol_error(status, text)
    answers a request that could not be read. connections, if given, holds the
    connection's socket while it is open (see Connections).
    """
    sock = raw
    connections = connections or Connections()
    connections.add(raw)
    try:
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if tls_context is not None:
            raw.settimeout(10.0)
            sock = tls_context.wrap_socket(raw, server_side=True)
            connections.replace(raw, sock)   # wrapping took over the descriptor
        sock.settimeout(IDLE_TIMEOUT)
        rfile = sock.makefile("rb")
        while True:
            try:
                request = read_request(rfile, sock, peer)
            except ProtocolError as e:
                response = handler.protocol_error(e.status, str(e))
                sock.sendall(response.to_bytes(keep_alive=False))
                break
            if request is None:
                break
            response = handler(request)
            keep_alive = request.keep_alive and not response.close
            if response.fault in ("drop", "reset"):
                _abort(sock, rfile, response.fault)
                return
            data = response.to_bytes(keep_alive)
            if response.fault == "partial":
                # The whole header block and half the body: the reader meets a short body.
                body = len(response.body)
                sock.sendall(data[: len(data) - body + body // 2] if body else data[: len(data) // 2])
                _abort(sock, rfile, "drop")
                return
            sock.sendall(data)        # the one write of this response
            if not keep_alive:
                break
    except (OSError, ValueError) as e:
        # Handshake failures (an untrusting client), resets and time-outs end the connection.
        log.debug("connection from %s ended: %s", peer, e)
    finally:
        connections.discard(sock)
        connections.discard(raw)
        try:
            sock.close()
        except OSError:
            pass


class Connections:
    """The open connections of a listener, so that a test can end them all:
    a client that keeps connections alive would otherwise not meet a new
    certificate, or a service that went down, on its next request."""

    def __init__(self):
        self._lock = threading.Lock()
        self._sockets = set()

    def add(self, sock):
        with self._lock:
            self._sockets.add(sock)

    def replace(self, old, new):
        with self._lock:
            self._sockets.discard(old)
            self._sockets.add(new)

    def discard(self, sock):
        with self._lock:
            self._sockets.discard(sock)

    def end_all(self):
        """Shuts every connection down; its serving thread then ends it. Returns how many."""
        with self._lock:
            sockets = list(self._sockets)
        for sock in sockets:
            try:
                # The plain socket's shutdown: an SSLSocket's own would drop its
                # TLS state under the thread that is reading from it.
                socket.socket.shutdown(sock, socket.SHUT_RDWR)
            except OSError:
                pass
        return len(sockets)


class Listener:
    """Accepts on one or more loopback addresses and serves each connection in its own thread.

    For tests it can change its TLS context and stop listening (connections
    are then refused) and start again on the same port; both end the open
    connections.
    """

    def __init__(self, addresses, port, handler, tls_context=None):
        self.handler = handler
        self.tls_context = tls_context
        self.addresses = list(addresses)
        self.connections = Connections()
        self.sockets = []
        self._lock = threading.Lock()
        self.port = self._bind(port)

    def _bind(self, port):
        for address in self.addresses:
            family = socket.AF_INET6 if ":" in address else socket.AF_INET
            s = socket.socket(family, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            if family == socket.AF_INET6:
                s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            try:
                s.bind((address, port))
            except OSError:
                s.close()
                if not self.sockets:
                    raise
                log.warning("cannot listen on %s port %d; going on without it", address, port)
                continue
            s.listen(128)
            self.sockets.append(s)
            port = s.getsockname()[1]     # the other addresses take the same port
        return port

    def start(self):
        for s in self.sockets:
            threading.Thread(target=self._accept_loop, args=(s,), daemon=True).start()

    def _accept_loop(self, listening):
        while True:
            try:
                raw, peer = listening.accept()
            except OSError:
                return
            threading.Thread(target=serve_connection,
                             args=(raw, peer, self.handler, self.tls_context, self.connections),
                             daemon=True).start()

    @property
    def listening(self):
        return bool(self.sockets)

    def set_tls_context(self, tls_context):
        """New connections use this context; the open ones are ended."""
        self.tls_context = tls_context
        self.connections.end_all()

    def set_listening(self, listening):
        """False: the port refuses connections and the open ones are ended; True: listens again."""
        with self._lock:
            if listening and not self.sockets:
                self._bind(self.port)
                self.start()
            elif not listening and self.sockets:
                self._close_sockets()
                self.connections.end_all()

    def _close_sockets(self):
        for s in self.sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)   # wakes the thread blocked in accept()
            except OSError:
                pass
            try:
                s.close()
            except OSError:
                pass
        self.sockets = []

    def close(self):
        with self._lock:
            self._close_sockets()
