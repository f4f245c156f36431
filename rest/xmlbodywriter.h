#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QXmlStreamWriter>

Q_DECLARE_LOGGING_CATEGORY(lcXmlBody)

namespace ZuaRestHandler {

// Writes the account service's request documents in their one compact form:
// declaration, root element with the schema as default namespace, no
// whitespace between tags, every empty element as <name></name>. Values are
// escaped so that a reader gets back exactly the text that went in.
class XmlBodyWriter
{
public:
    // A whole document with the given root element.
    explicit XmlBodyWriter(const char *rootElement);
    // Elements appended to a document under construction.
    explicit XmlBodyWriter(QString *fragment);

    void text(const char *name, const QString &value);
    void text(const char *name, const QByteArray &ascii);
    void flag(const char *name, bool value);
    void number(const char *name, int value);
    void begin(const char *name);
    void end();

    // Closes the root element and returns the document.
    QString document();

    // The credential server's bytes, one character per byte; a null string
    // when the tag holds a byte that XML cannot carry.
    static QString serviceTagText(const QByteArray &tag);

private:
    void characters(const QString &value);

    QByteArray mBytes;
    QXmlStreamWriter mWriter;
};

} // namespace ZuaRestHandler
