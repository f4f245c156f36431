#include "platform/linuxsysteminfo.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace KestPlatform {

namespace {

// ModemManager's MMModemState and MMModemLock values that mean "locked".
constexpr int ModemStateLocked = 2;
constexpr uint ModemLockSimPin = 2;
constexpr uint ModemLockSimPuk = 4;

// The mobile country code is always three digits; the network code is the rest.
constexpr int MccLength = 3;

bool isSimPath(const QDBusObjectPath &path)
{
    return !path.path().isEmpty() && path.path() != QLatin1String("/");
}

int insertedSimCount(const QVariantMap &modem)
{
    // Multi-slot modems list one path per slot, "/" for an empty slot; older
    // ModemManager versions only name the active SIM.
    int filled = 0;
    const QVariant slotPaths = modem.value(QStringLiteral("SimSlots"));
    const auto slotList = slotPaths.value<QDBusArgument>();
    if (slotPaths.userType() == qMetaTypeId<QDBusArgument>() && slotList.currentSignature() == QLatin1String("ao")) {
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(slotList);
        for (const QDBusObjectPath &path : paths)
            filled += isSimPath(path) ? 1 : 0;
    }
    const int active = isSimPath(modem.value(QStringLiteral("Sim")).value<QDBusObjectPath>()) ? 1 : 0;
    return qMax(filled, active);
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
        && value.endsWith(value.front()))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

LinuxSystemInfo::LinuxSystemInfo(const QDBusConnection &bus, const QString &rootDir, int timeoutMs)
    : mModemManager(bus, timeoutMs)
    , mRootDir(rootDir)
{
}

QString LinuxSystemInfo::imei() const
{
    return mModemManager.modemProperties().value(QStringLiteral("EquipmentIdentifier")).toString();
}

QString LinuxSystemInfo::imsi() const
{
    return mModemManager.simProperties(mModemManager.modemProperties()).value(QStringLiteral("Imsi")).toString();
}

QString LinuxSystemInfo::homeMobileCountryCode() const
{
    return operatorIdentifier().left(MccLength);
}

QString LinuxSystemInfo::homeMobileNetworkCode() const
{
    return operatorIdentifier().mid(MccLength);
}

QString LinuxSystemInfo::operatorIdentifier() const
{
    // The SIM's operator is the home network, whatever network is in use.
    return mModemManager.simProperties(mModemManager.modemProperties())
        .value(QStringLiteral("OperatorIdentifier")).toString();
}

QString LinuxSystemInfo::currentCountryCode() const
{
    // "fi_FI" and "fil_PH" give "FI" and "PH"; the C locale ("C") and regions
    // such as Latin America ("es_419") are no country.
    const QString country = QLocale().name().section(QLatin1Char('_'), 1, 1);
    return country.size() == 2 ? country : QString();
}

SimStatus LinuxSystemInfo::simStatus() const
{
    const QVariantMap modem = mModemManager.modemProperties();
    if (modem.isEmpty())
        return SimNotAvailable;

    const uint lock = modem.value(QStringLiteral("UnlockRequired")).toUInt();
    if (modem.value(QStringLiteral("State")).toInt() == ModemStateLocked || lock == ModemLockSimPin
        || lock == ModemLockSimPuk)
        return SimLocked;

    switch (insertedSimCount(modem)) {
    case 0: return SimNotAvailable;
    case 1: return SingleSimAvailable;
    default: return DualSimAvailable;
    }
}

QString LinuxSystemInfo::manufacturer() const
{
    const QString vendor = readText(QStringLiteral("sys/class/dmi/id/sys_vendor"));
    if (!vendor.isEmpty())
        return vendor;
    // "vendor,device" entries, the most specific first.
    return readText(QStringLiteral("sys/firmware/devicetree/base/compatible")).section(QLatin1Char(','), 0, 0);
}

QString LinuxSystemInfo::model() const
{
    const QString product = readText(QStringLiteral("sys/class/dmi/id/product_name"));
    if (!product.isEmpty())
        return product;
    return readText(QStringLiteral("sys/firmware/devicetree/base/model"));
}

QString LinuxSystemInfo::firmwareVersion() const
{
    const QString version = osReleaseValue(QStringLiteral("VERSION_ID"));
    return version.isEmpty() ? osReleaseValue(QStringLiteral("BUILD_ID")) : version;
}

QString LinuxSystemInfo::readText(const QString &relativePath) const
{
    QFile file(QDir(mRootDir).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Sysfs ends its texts with a newline, the device tree with a null byte
    // (and separates list entries with one).
    const QByteArray text = file.read(4096);
    const int end = text.indexOf('\0');
    return QString::fromUtf8(end < 0 ? text : text.left(end)).trimmed();
}

QString LinuxSystemInfo::osReleaseValue(const QString &key) const
{
    // os-release(5): /etc/os-release, or /usr/lib/os-release where it is missing.
    QFile file(QDir(mRootDir).filePath(QStringLiteral("etc/os-release")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        file.setFileName(QDir(mRootDir).filePath(QStringLiteral("usr/lib/os-release")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
    }
    const QString prefix = key + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(prefix))
            return unquoted(line.mid(prefix.size()));
    }
    return {};
}

} // namespace KestPlatform
