"""Fault switches and request counters, set and read through the control interface."""

import collections
import itertools
import threading

RULE_KEYS = {"operation", "path", "pathPrefix", "verb", "consumerKey", "skip", "times",
             "delayMs", "clockOffset", "error", "status", "body", "malformed", "oversized",
             "drop", "process"}
DROP_KINDS = {"close": "drop", "reset": "reset", "partial": "partial"}


class RuleError(ValueError):
    pass


class Rule:
    def __init__(self, rule_id, definition):
        unknown = set(definition) - RULE_KEYS
        if unknown:
            raise RuleError("unknown rule keys: %s" % ", ".join(sorted(unknown)))
        if "drop" in definition and definition["drop"] not in DROP_KINDS:
            raise RuleError("drop must be one of %s" % ", ".join(sorted(DROP_KINDS)))
        error = definition.get("error")
        if error is not None and not (isinstance(error, dict) and error.get("errorCode") is not None):
            raise RuleError("error needs at least an errorCode")
        self.id = rule_id
        self.definition = dict(definition)
        self.matched = 0
        self.applied = 0

    def matches(self, info):
        s = self.definition
        if "operation" in s and s["operation"] != info["operation"]:
            return False
        if "path" in s and s["path"] != info["path"]:
            return False
        if "pathPrefix" in s and not info["path"].startswith(s["pathPrefix"]):
            return False
        if "verb" in s and s["verb"] != info["verb"]:
            return False
        if "consumerKey" in s and s["consumerKey"] != info["consumerKey"]:
            return False
        return True

    def exhausted(self):
        times = self.definition.get("times")
        return times is not None and self.applied >= times

    def view(self):
        return dict(self.definition, id=self.id, matched=self.matched, applied=self.applied)


class Faults:
    def __init__(self):
        self._lock = threading.Lock()
        self._ids = itertools.count(1)
        self._rules = []

    def add(self, definition):
        with self._lock:
            rule = Rule(next(self._ids), definition)
            self._rules.append(rule)
            return rule.view()

    def remove(self, rule_id=None):
        with self._lock:
            before = len(self._rules)
            self._rules = [r for r in self._rules if rule_id is not None and r.id != rule_id]
            return before - len(self._rules)

    def list(self):
        with self._lock:
            return [r.view() for r in self._rules]

    def take(self, info):
        """The first rule that applies to this request (counted as applied), or None."""
        with self._lock:
            for rule in self._rules:
                if rule.exhausted() or not rule.matches(info):
                    continue
                rule.matched += 1
                if rule.matched <= rule.definition.get("skip", 0):
                    continue
                rule.applied += 1
                return dict(rule.definition)
        return None


class Counters:
    """How many requests arrived, by operation and by path, and a log of the latest ones."""

    def __init__(self, log_size=1000):
        self._lock = threading.Lock()
        self._log = collections.deque(maxlen=log_size)
        self.reset()

    def reset(self):
        with self._lock:
            self._total = 0
            self._operations = collections.Counter()
            self._paths = collections.Counter()
            self._refused = collections.Counter()
            self._log.clear()

    def count(self, entry):
        """Counts a request as it arrives; its log entry is completed by finish()."""
        with self._lock:
            self._total += 1
            self._operations[entry["operation"]] += 1
            self._paths[entry["path"]] += 1
            self._log.append(entry)

    def finish(self, entry, **outcome):
        with self._lock:
            entry.update(outcome)
            if outcome.get("errorCode") in ("notAuthorized", "invalidAccessToken"):
                self._refused[outcome["errorCode"]] += 1

    def view(self):
        with self._lock:
            return {"total": self._total, "operations": dict(self._operations),
                    "paths": dict(self._paths), "refused": dict(self._refused)}

    def log(self):
        with self._lock:
            return [dict(e) for e in self._log]
