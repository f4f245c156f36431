#pragma once

#include <QJsonObject>
#include <QProcess>

class PrivateBus;

// ModemManager as python-dbusmock plays it from fake_modemmanager.py, on a
// private bus; the JSON parameters shape the modem (see the template).
class FakeModemManager
{
public:
    explicit FakeModemManager(const PrivateBus &bus);
    ~FakeModemManager();

    // Starts the fake and waits until it owns ModemManager's name.
    bool start(const QJsonObject &parameters, QString *error);
    void stop();

private:
    const PrivateBus &mBus;
    QProcess mProcess;
};
