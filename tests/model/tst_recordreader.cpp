/*
 * Checks the shared reader and writer of the records' primitive fields against hand-written bytes.
 * Strings and byte arrays are a 32-bit length, with 0xffffffff for null, followed by their
 * content. A block is a length followed by raw bytes, and it hands back what is present when the
 * length overruns the input. After a failed read, ok() is false and the later reads shown leave
 * their targets untouched. Dates take four bytes, and numbers outside QLocale's ranges map to
 * fixed defaults.
 */
#include "model/recordreader.h"
#include "model/recordwriter.h"

#include "qt48bytes.h"

#include <QDate>
#include <QtTest>

using ZuaRestHandler::RecordReader;
using ZuaRestHandler::RecordWriter;

// The reader is the one place where outside bytes meet allocation, so its
// limits are checked here once for every record.
class tst_RecordReader : public QObject
{
    Q_OBJECT

private slots:
    void strings_data();
    void strings();
    void byteArrays_data();
    void byteArrays();
    void blocks_data();
    void blocks();
    void stopsAtFirstFailure();
    void datesUseFourBytes();
    void unknownLocaleValues_data();
    void unknownLocaleValues();
};

void tst_RecordReader::strings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("isNull");

    QTest::newRow("text") << hex("00000004 0041 00e4") << true << QStringLiteral("A\u00e4") << false;
    // A zero length gives an empty but non-null string, unlike 0xffffffff below.
    QTest::newRow("empty") << hex("00000000") << true << QString() << false;
    QTest::newRow("null") << hex("ffffffff") << true << QString() << true;
    QTest::newRow("length beyond input") << hex("7ffffffe 0041") << false << QString() << true;
    QTest::newRow("length one short") << hex("00000004 0041 00") << false << QString() << true;
    // Three bytes are present for length 3, but an odd byte count cannot be UTF-16 text, so the
    // read fails.
    QTest::newRow("odd length") << hex("00000003 0041 00") << false << QString() << true;
    QTest::newRow("length cut") << hex("0000") << false << QString() << true;
    QTest::newRow("nothing") << QByteArray() << false << QString() << true;
}

void tst_RecordReader::strings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    QFETCH(bool, isNull);

    RecordReader in(bytes);
    QString value;
    in >> value;
    QCOMPARE(in.ok(), ok);
    QCOMPARE(value, expected);
    QCOMPARE(value.isNull(), isNull);
}

void tst_RecordReader::byteArrays_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("bytes") << hex("00000002 5400") << true << QByteArray("T\0", 2);
    QTest::newRow("null") << hex("ffffffff") << true << QByteArray();
    // 0xfffffffe is not the null marker, so it counts as a length far beyond the two bytes
    // present.
    QTest::newRow("length beyond input") << hex("fffffffe 5454") << false << QByteArray();
    QTest::newRow("length one short") << hex("00000003 5454") << false << QByteArray();
}

void tst_RecordReader::byteArrays()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);

    RecordReader in(bytes);
    QByteArray value;
    in >> value;
    QCOMPARE(in.ok(), ok);
    QCOMPARE(value, expected);
}

void tst_RecordReader::blocks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected");

    // The byte after the block is left unread; readBlock takes only the length it is given.
    QTest::newRow("whole") << hex("00000002 abcd ef") << true << hex("abcd");
    QTest::newRow("empty") << hex("00000000") << true << QByteArray();
    // What is there is handed on; the length is never used to allocate.
    QTest::newRow("longer than input") << hex("00000005 abcd") << false << hex("abcd");
    // Unlike a string, a block has no null marker: all ones is just a length beyond the one byte
    // present.
    QTest::newRow("all ones") << hex("ffffffff 01") << false << hex("01");
    QTest::newRow("length cut") << hex("000000") << false << QByteArray();
}

void tst_RecordReader::blocks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);

    RecordReader in(bytes);
    QCOMPARE(in.readBlock(), expected);
    QCOMPARE(in.ok(), ok);
}

void tst_RecordReader::stopsAtFirstFailure()
{
    // Qt's stream would go on reading after the odd string length and take
    // the next integer from the middle of the string.
    RecordReader in(hex("00000003 004100 00000007 01"));
    QString text;
    qint32 number = -1;
    bool flag = false;
    in >> text >> number >> flag;
    QVERIFY(!in.ok());
    // The odd length stops the later reads, so number and flag keep their starting values.
    QCOMPARE(number, -1);
    QCOMPARE(flag, false);
}

void tst_RecordReader::datesUseFourBytes()
{
    const QDate date(2011, 3, 1);
    RecordWriter out;
    // The trailing qint16 shows where each date ends: two four-byte dates, then 0002 at offset 8.
    out << date << QDate() << qint16(2);
    QCOMPARE(out.bytes(), hex("00257846 00000000 0002"));

    RecordReader in(out.bytes());
    QDate first;
    // Preset to a valid date so the test sees that reading zero sets it back to null.
    QDate second(2000, 1, 1);
    qint16 after = 0;
    in >> first >> second >> after;
    QVERIFY(in.ok());
    QCOMPARE(first, date);
    QVERIFY(second.isNull());
    QCOMPARE(after, qint16(2));
}

void tst_RecordReader::unknownLocaleValues_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("country");

    QTest::newRow("negative") << -1 << int(QLocale::C) << int(QLocale::AnyCountry);
    // Zero stays AnyLanguage as a language and is AnyCountry as a country; only out-of-range
    // values are replaced.
    QTest::newRow("zero") << 0 << int(QLocale::AnyLanguage) << int(QLocale::AnyCountry);
    QTest::newRow("known") << 73 << 73 << int(QLocale::Finland);
    // LastCountry is also a valid language, and LastLanguage lies past the last country, so each
    // end of a range is tested against both mappings.
    QTest::newRow("last country") << int(QLocale::LastCountry) << int(QLocale::LastCountry)
                                  << int(QLocale::LastCountry);
    QTest::newRow("after last country") << int(QLocale::LastCountry) + 1
                                        << int(QLocale::LastCountry) + 1 << int(QLocale::AnyCountry);
    QTest::newRow("last language") << int(QLocale::LastLanguage) << int(QLocale::LastLanguage)
                                   << int(QLocale::AnyCountry);
    // One past the last language becomes C, the same as negative and very large values.
    QTest::newRow("after last language") << int(QLocale::LastLanguage) + 1 << int(QLocale::C)
                                         << int(QLocale::AnyCountry);
    QTest::newRow("large") << 0x7fffffff << int(QLocale::C) << int(QLocale::AnyCountry);
}

void tst_RecordReader::unknownLocaleValues()
{
    QFETCH(int, value);
    QFETCH(int, language);
    QFETCH(int, country);
    // Both are static, so the mapping is checked without a reader or any bytes.
    QCOMPARE(int(RecordReader::toLanguage(value)), language);
    QCOMPARE(int(RecordReader::toCountry(value)), country);
}

QTEST_GUILESS_MAIN(tst_RecordReader)
#include "tst_recordreader.moc"
