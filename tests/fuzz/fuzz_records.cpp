// Feeds arbitrary bytes to every reader of the client-facing record formats.
// Besides the sanitizers' findings, a record that reads as complete must
// survive its own serialisation unchanged.

#include "model/contact.h"
#include "model/contactsinfo.h"
#include "model/marketingconsentinfo.h"
#include "model/profileinfo.h"
#include "model/profileinfodata.h"
#include "model/registrationinfodata.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace ZuaRestHandler;

namespace {

// Reads the record back from its own bytes; aborting on a failed read or on any difference makes
// the fuzzer report the input as a crash.
template<typename Record>
void checkRoundTrip(const Record &record)
{
    bool ok = false;
    const Record again(record.serialize(), &ok);
    if (!ok || !(again == record))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the fuzzer's buffer without copying, so every reader parses the input in place while
    // this call lasts.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    bool ok = false;

    // The one flag is handed to each reader in turn; only a read that reports success is held to
    // the round trip.
    const Contact contact(bytes, &ok);
    if (ok)
        checkRoundTrip(contact);

    const ContactsInfo contacts(bytes, &ok);
    if (ok)
        checkRoundTrip(contacts);

    const MarketingConsentInfo consent(bytes, &ok);
    if (ok)
        checkRoundTrip(consent);

    const ProfileInfoData profile(bytes, &ok);
    if (ok) {
        bool againOk = false;
        const ProfileInfoData again(profile.serialize(), &againOk);
        if (!againOk || !(again == profile))
            std::abort();
    }

    // ProfileInfo is only read and written, and RegistrationInfoData only read, so for these two
    // only the sanitizers judge the input.
    const ProfileInfo info(bytes, &ok);
    (void)info.serialize();

    const RegistrationInfoData registration(bytes, &ok);
    (void)registration;
    return 0;
}
