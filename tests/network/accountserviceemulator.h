#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The account-service emulator as a test sees it: where it serves, and its
// control interface (reset, fault rules, clock, request log, counters).
//
// The instance that scripts/with-account-service started for the test is
// found through KEST_ACCOUNT_SERVICE_DIR (its state directory, with the ready
// file); the test trusts that instance's CA. start() runs another instance
// with a CA of its own, which nothing trusts.
class AccountServiceEmulator
{
public:
    // with-account-service's instance, or null (with a warning) when there is none.
    static std::unique_ptr<AccountServiceEmulator> fromEnvironment();
    // A fresh instance in its own state directory; stops with the object.
    static std::unique_ptr<AccountServiceEmulator> start();

    ~AccountServiceEmulator();
    AccountServiceEmulator(const AccountServiceEmulator &) = delete;
    AccountServiceEmulator &operator=(const AccountServiceEmulator &) = delete;

    QString baseUrl() const { return mBaseUrl; }

    // One control request; a null value when the request failed.
    QJsonValue control(const QByteArray &verb, const QString &path, const QJsonValue &body = QJsonValue());
    bool reset();
    bool addFault(const QJsonObject &rule);
    bool setClockOffset(int seconds);
    // The requests it received, oldest first.
    QJsonArray requestLog();
    int requestCount();

private:
    AccountServiceEmulator() = default;
    bool readReadyFile(const QString &path);

    QString mBaseUrl;
    quint16 mControlPort = 0;
    std::unique_ptr<QTemporaryDir> mStateDir; // own instances only
    std::unique_ptr<QProcess> mProcess;       // own instances only
};
