#pragma once

#include "tests/rest/testsignatureprovider.h"

#include <QDateTime>

// Signs for the emulator's seeded demo client with the current time, shifted
// by clockOffset seconds where a test moves the service's clock.
class LiveSignatureProvider : public TestSignatureProvider
{
public:
    LiveSignatureProvider() { consumerSecret = QStringLiteral("demo-secret"); }

    QString getTimeStamp() override
    {
        return QString::number(QDateTime::currentSecsSinceEpoch() + clockOffset);
    }

    qint64 clockOffset = 0;
};
