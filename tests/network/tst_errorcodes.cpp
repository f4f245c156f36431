/*
 * Table-driven tests for the five ErrorCodes mappings: Qt network errors, HTTP statuses without an
 * error document, error code texts, sub-error element tags and detailed error code texts. Each
 * _data slot turns a table of input/result pairs into rows named after the input. The matching
 * test slot then compares one mapping call with the expected number. Unknown inputs have a fixed
 * fallback in each mapping: 1004 for network errors, 505 for error code texts, and 0 for sub-error
 * tags and detailed codes.
 */
#include "network/zazavizerrorcode.h"

#include <QtTest>

using namespace ZuaRestHandler;

class tst_ErrorCodes : public QObject
{
    Q_OBJECT

private slots:
    void networkErrors_data();
    void networkErrors();
    void httpStatuses_data();
    void httpStatuses();
    void errorCodeTexts_data();
    void errorCodeTexts();
    void subErrorElements_data();
    void subErrorElements();
    void detailedErrorCodes_data();
    void detailedErrorCodes();
};

void tst_ErrorCodes::networkErrors_data()
{
    QTest::addColumn<int>("networkError");
    QTest::addColumn<int>("expected");
    // Within each group of 100, the catch-all value (99, 199, 299, 399) gets a code of its own.
    // 204 maps to 504, the same code that HTTP status 401 gets in httpStatuses.
    const QVector<QPair<int, int>> table{
        {1, 401}, {2, 402}, {3, 403}, {4, 404}, {5, 405}, {6, 406}, {7, 407}, {99, 420},
        {101, 408}, {102, 409}, {103, 410}, {104, 411}, {105, 412}, {199, 421},
        {201, 413}, {202, 414}, {203, 415}, {204, 504}, {205, 417}, {299, 422},
        {301, 418}, {302, 419}, {399, 423},
        // Qt 5's HTTP status codes keep meaning "an HTTP error status": 422.
        {206, 422}, {207, 422}, {401, 422}, {402, 422}, {403, 422}, {499, 422},
        // Anything else is undetermined.
        {0, 1004}, {8, 1004}, {11, 1004}, {12, 1004}, {9999, 1004}};
    for (const auto &row : table)
        QTest::addRow("%d", row.first) << row.first << row.second;
}

void tst_ErrorCodes::networkErrors()
{
    QFETCH(int, networkError);
    QFETCH(int, expected);
    // Casting from int lets the test pass numbers that are not members of Qt's enum, such as 8 or
    // 9999.
    QCOMPARE(ErrorCodes::fromNetworkError(QNetworkReply::NetworkError(networkError)), expected);
}

// An answer with this status and no error document of the service.
void tst_ErrorCodes::httpStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("expected");
    // 200 and 204 map to 0; only 401, 403, 404, 405 and 407 get distinct codes, and every other
    // status, including redirections and 5xx, gives 422.
    const QVector<QPair<int, int>> table{
        {200, 0}, {204, 0},
        // Redirections are not followed: the service never sends one.
        {301, 422}, {302, 422}, {304, 422},
        {401, 504}, {403, 413}, {404, 415}, {405, 414}, {407, 412},
        // Qt 5: 400 and 418 ProtocolInvalidOperationError, 409 and 410 codes of their own.
        {400, 422}, {418, 422}, {409, 422}, {410, 422}, {402, 422}, {406, 422}, {408, 422}, {422, 422},
        {429, 422},
        // Qt 5: InternalServerError, OperationNotImplementedError, ServiceUnavailableError, UnknownServerError.
        {500, 422}, {501, 422}, {503, 422}, {502, 422}, {504, 422}, {599, 422}};
    for (const auto &row : table)
        QTest::addRow("%d", row.first) << row.first << row.second;
}

void tst_ErrorCodes::httpStatuses()
{
    QFETCH(int, status);
    QFETCH(int, expected);
    QCOMPARE(ErrorCodes::fromHttpStatus(status), expected);
}

void tst_ErrorCodes::errorCodeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // Matching is exact and case-sensitive: "NotAuthorized", "notauthorized" and the text with a
    // leading space all fall back to 505, like an unknown or empty text.
    const QVector<QPair<const char *, int>> table{
        {"invalidAccessToken", 500}, {"illegalRequestMethod", 501}, {"unknownContentType", 502},
        {"invalidUrl", 503}, {"notAuthorized", 504}, {"generalError", 505}, {"invalidMessageFormat", 506},
        {"resourceNotFound", 507}, {"operationFailed", 508}, {"userPreregistered", 509},
        {"accountLocked", 510}, {"contactUpdate", 511}, {"usernameReserved", 512}, {"captchaError", 513},
        {"attributeSyntaxError", 522},
        {"NotAuthorized", 505}, {"notauthorized", 505}, {"", 505}, {"somethingNew", 505}, {" notAuthorized", 505}};
    for (const auto &row : table)
        QTest::addRow("\"%s\"", row.first) << QString::fromLatin1(row.first) << row.second;
}

void tst_ErrorCodes::errorCodeTexts()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ErrorCodes::fromErrorCodeText(text), expected);
}

void tst_ErrorCodes::subErrorElements_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("expected");
    // "errorCode" has a code of its own (525); "errorText", "extensions" and unknown tags give 0.
    const QVector<QPair<const char *, int>> table{
        {"illegalUpdate", 526}, {"usernameReserved", 512}, {"captchaError", 513}, {"serviceTagError", 514},
        {"attributeSyntaxError", 522}, {"errorCode", 525}, {"errorText", 0}, {"extensions", 0}, {"other", 0}};
    for (const auto &row : table)
        QTest::addRow("%s", row.first) << QString::fromLatin1(row.first) << row.second;
}

void tst_ErrorCodes::subErrorElements()
{
    QFETCH(QString, tag);
    QFETCH(int, expected);
    QCOMPARE(ErrorCodes::fromSubErrorElement(tag), expected);
}

void tst_ErrorCodes::detailedErrorCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // "InvalidCaptcha" differs from "invalidCaptcha" only by case and gives 0, so matching is
    // case-sensitive here too.
    const QVector<QPair<const char *, int>> table{
        {"emailAddressReserved", 515}, {"invalidServiceTag", 516}, {"invalidCaptcha", 517},
        {"invalidContact", 518}, {"userNotFound", 519}, {"emailSendingFailed", 520},
        {"smsSendingFailed", 521}, {"InvalidCaptcha", 0}, {"", 0}};
    for (const auto &row : table)
        QTest::addRow("\"%s\"", row.first) << QString::fromLatin1(row.first) << row.second;
}

void tst_ErrorCodes::detailedErrorCodes()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // 0 here means that the text names no detailed error.
    QCOMPARE(ErrorCodes::fromDetailedErrorCode(text), expected);
}

QTEST_GUILESS_MAIN(tst_ErrorCodes)
#include "tst_errorcodes.moc"
