"""The service's own clock: the host's UTC clock plus an adjustable offset.

Tests move the offset to play a server whose clock differs from the handset's.
"""

import threading
import time

_DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
_MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun",
           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


class Clock:
    def __init__(self, offset=0.0):
        self._offset = float(offset)
        self._lock = threading.Lock()

    @property
    def offset(self):
        with self._lock:
            return self._offset

    @offset.setter
    def offset(self, seconds):
        with self._lock:
            self._offset = float(seconds)

    def now(self, offset=None):
        """Seconds since 1970 on the service's clock (or with a one-off offset)."""
        return time.time() + (self.offset if offset is None else float(offset))


def http_date(seconds):
    """RFC 7231 date, independent of the process locale."""
    t = time.gmtime(seconds)
    return "%s, %02d %s %04d %02d:%02d:%02d GMT" % (
        _DAYS[t.tm_wday], t.tm_mday, _MONTHS[t.tm_mon - 1], t.tm_year,
        t.tm_hour, t.tm_min, t.tm_sec)


def xml_datetime(seconds):
    """Date-time as the service writes it: 2011-03-01T10:20:30.000Z (UTC)."""
    t = time.gmtime(seconds)
    millis = int(round((seconds - int(seconds)) * 1000)) % 1000
    return "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ" % (
        t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, millis)
