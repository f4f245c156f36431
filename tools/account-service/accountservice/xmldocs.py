"""The service's XML: compact response documents and strict reading of request bodies."""

import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

NAMESPACE = "http://account.kest.example/schemas/rest/v1_0"
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'


def E(name, content=None):
    """One element as text. content: None (empty), str, bool, int or a list of elements."""
    if content is None:
        return "<%s/>" % name
    if isinstance(content, bool):
        inner = "true" if content else "false"
    elif isinstance(content, int):
        inner = str(content)
    elif isinstance(content, (list, tuple)):
        inner = "".join(content)
    else:
        inner = escape(str(content))
    return "<%s>%s</%s>" % (name, inner, name)


def document(root, children=()):
    return '%s<%s xmlns="%s">%s</%s>' % (DECLARATION, root, NAMESPACE, "".join(children), root)


class BodyError(ValueError):
    pass


def parse_request(text, roots):
    """Reads a request document whose root is one of roots; returns (root name, element).

    Element tags lose the service namespace, so handlers compare plain names.
    """
    if not text.startswith("<?xml"):
        raise BodyError("the document does not start with an XML declaration")
    try:
        root = ElementTree.fromstring(text.encode("utf-8"))
    except ElementTree.ParseError as e:
        raise BodyError("the document is not well-formed XML (%s)" % e) from None
    prefix = "{%s}" % NAMESPACE
    if not root.tag.startswith(prefix):
        raise BodyError("the root element is not in the namespace %s" % NAMESPACE)
    for element in root.iter():
        if isinstance(element.tag, str) and element.tag.startswith("{"):
            if not element.tag.startswith(prefix):
                raise BodyError("element %s is in a foreign namespace" % element.tag)
            element.tag = element.tag[len(prefix):]
    if root.tag not in roots:
        raise BodyError("unexpected root element %s (expected %s)" % (root.tag, " or ".join(roots)))
    return root.tag, root


def child_text(element, name, default=None):
    """Text of the first child of that name ("" for an empty one), default when absent."""
    if element is None:
        return default
    child = element.find(name)
    if child is None:
        return default
    return child.text or ""


def required_text(element, name):
    value = child_text(element, name)
    if value is None:
        raise BodyError("element %s is missing" % name)
    return value


def flag(text):
    if text is None:
        return None
    value = text.strip().lower()
    if value in ("true", "1"):
        return True
    if value in ("false", "0"):
        return False
    raise BodyError("%r is not a boolean" % text)
