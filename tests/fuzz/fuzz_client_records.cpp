// Feeds arbitrary bytes, as a client hands them over for a registration or a
// profile update, down the road to the account service: every record that
// reads must give a request document that any XML reader accepts, with the
// expected root element, whatever text the record holds.

#include "model/contactsinfo.h"
#include "model/marketingconsentinfo.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "rest/msgcreator.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace ZuaRestHandler;

namespace {

void checkDocument(const QString &document, const char *root)
{
    QXmlStreamReader reader(document);
    int elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && elements++ == 0
            && reader.name() != QLatin1String(root))
            std::abort();
    }
    if (reader.hasError() || elements == 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    bool ok = false;

    const RegistrationInfoData registration(bytes, &ok);
    if (ok) {
        checkDocument(MsgCreator::xmlRegistration(registration, QStringLiteral("captcha-1"), QByteArray()),
                      "registrationRequest");
        checkDocument(MsgCreator::xmlPreRegistration(QStringLiteral("356938035643809"), QStringLiteral("244"),
                                                     QStringLiteral("91"), MsgCreator::hashMsin(QStringLiteral("1234567890")),
                                                     QString(), registration, QByteArray("tag")),
                      "phoneActivationRegistrationRequest");
    }

    const ProfileInfo profile(bytes, &ok);
    if (ok) {
        checkDocument(MsgCreator::xmlUpdateProfile(profile), "profileUpdateRequest");
        checkDocument(MsgCreator::xmlUpdateSecurityQuestion(profile), "profileUpdateRequest");
    }

    const ContactsInfo contacts(bytes, &ok);
    if (ok)
        checkDocument(MsgCreator::xmlContactsInfoUpdate(contacts), "contactsUpdateRequest");

    const MarketingConsentInfo consent(bytes, &ok);
    if (ok)
        checkDocument(MsgCreator::xmlUpdateMarketingConsent(consent), "marketingConsentUpdateRequest");
    return 0;
}
