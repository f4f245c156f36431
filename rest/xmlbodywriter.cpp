#include "rest/xmlbodywriter.h"

#include "rest/accountservice.h"

Q_LOGGING_CATEGORY(lcXmlBody, "kestauth.rest.xml", QtInfoMsg)

namespace ZuaRestHandler {

namespace {

bool isXmlChar(ushort u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF)
        || (u >= 0xE000 && u <= 0xFFFD);
}

// Control characters, unpaired surrogates and U+FFFE/U+FFFF cannot appear in
// an XML 1.0 document even as character references, so they are left out
// rather than making the whole document unreadable.
QString carriable(const QString &value, bool *dropped)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
        } else if (isXmlChar(c.unicode())) {
            out += c;
        } else {
            *dropped = true;
        }
    }
    return out;
}

} // namespace

XmlBodyWriter::XmlBodyWriter(const char *rootElement)
    : mWriter(&mBytes)
{
    // Written to bytes, the writer's declaration names its UTF-8 codec:
    // <?xml version="1.0" encoding="UTF-8"?>
    mWriter.writeStartDocument();
    mWriter.writeDefaultNamespace(AccountService::schemaNamespace());
    begin(rootElement);
}

XmlBodyWriter::XmlBodyWriter(QString *fragment)
    : mWriter(fragment)
{
}

void XmlBodyWriter::text(const char *name, const QString &value)
{
    mWriter.writeStartElement(QLatin1String(name));
    bool dropped = false;
    characters(carriable(value, &dropped));
    if (dropped)
        qCWarning(lcXmlBody).nospace() << "Left characters that XML cannot carry out of " << name;
    mWriter.writeEndElement();
}

void XmlBodyWriter::text(const char *name, const QByteArray &ascii)
{
    text(name, QString::fromLatin1(ascii));
}

void XmlBodyWriter::flag(const char *name, bool value)
{
    text(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void XmlBodyWriter::number(const char *name, int value)
{
    text(name, QString::number(value));
}

void XmlBodyWriter::begin(const char *name)
{
    mWriter.writeStartElement(QLatin1String(name));
    // Close the start tag now, so an element without children still comes
    // out as <name></name> like every other empty element.
    mWriter.writeCharacters(QString());
}

void XmlBodyWriter::end()
{
    mWriter.writeEndElement();
}

QString XmlBodyWriter::document()
{
    end();
    return QString::fromUtf8(mBytes);
}

void XmlBodyWriter::characters(const QString &value)
{
    // A reader turns a literal carriage return into a line feed; only a
    // character reference brings it back unchanged.
    const QStringList parts = value.split(QLatin1Char('\r'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            mWriter.writeEntityReference(QStringLiteral("#13"));
        mWriter.writeCharacters(parts.at(i));
    }
}

QString XmlBodyWriter::serviceTagText(const QByteArray &tag)
{
    for (const char byte : tag) {
        if (!isXmlChar(static_cast<uchar>(byte))) {
            // Dropping bytes would send a different, useless credential.
            qCCritical(lcXmlBody) << "Service tag holds bytes that XML cannot carry - left out";
            return QString();
        }
    }
    return QString::fromLatin1(tag);
}

} // namespace ZuaRestHandler
