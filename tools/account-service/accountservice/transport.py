"""Switches of the HTTPS port itself, set through the control interface: which
certificate it shows, and whether it listens at all."""

import threading


class TransportError(ValueError):
    pass


class Transport:
    KEYS = {"certificate", "listening"}

    def __init__(self, listener, contexts):
        self._listener = listener
        self._contexts = contexts          # certificate name -> ssl.SSLContext; "valid" is the normal one
        self._certificate = "valid"
        self._lock = threading.Lock()

    def view(self):
        return {"certificate": self._certificate, "listening": self._listener.listening,
                "certificates": sorted(self._contexts)}

    def set(self, body):
        if not isinstance(body, dict) or set(body) - self.KEYS:
            raise TransportError("transport takes %s" % ", ".join(sorted(self.KEYS)))
        certificate = body.get("certificate", self._certificate)
        if certificate not in self._contexts:
            raise TransportError("certificate must be one of %s" % ", ".join(sorted(self._contexts)))
        listening = body.get("listening", self._listener.listening)
        if not isinstance(listening, bool):
            raise TransportError("listening is true or false")
        with self._lock:
            if certificate != self._certificate:
                self._certificate = certificate
                self._listener.set_tls_context(self._contexts[certificate])
            self._listener.set_listening(listening)
        return self.view()

    def reset(self):
        return self.set({"certificate": "valid", "listening": True})
