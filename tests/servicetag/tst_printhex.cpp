/*
 * Checks the four hex-dump helpers against fixed expected text: print_hex to standard output,
 * print_hex_file appending to a named file, and print_hex_stored and print_hex_stored_no_ascii
 * writing into a caller's buffer through a moving cursor. The data-driven dump runs every row
 * through all four and expects the same text, with the no-ASCII variant only lacking the character
 * column. Other slots cover the on/off switch of the file helper, a buffer that runs out, and
 * arguments every helper refuses with 0.
 */
#include "servicetag/printhex.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// What print_hex writes to standard output, caught through a file.
QByteArray printedToStdout(const QByteArray &data, int indent, int indentFirstLine, const QString &path)
{
    // Flushing first keeps output already buffered in stdout from landing in the capture file once
    // descriptor 1 is redirected.
    std::fflush(stdout);
    // The original descriptor is kept so standard output can be restored right after the call.
    const int saved = dup(STDOUT_FILENO);
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    dup2(fileno(file), STDOUT_FILENO);
    const int result = print_hex(data.constData(), int(data.size()), indent, indentFirstLine);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(file);
    QFile printed(path);
    printed.open(QIODevice::ReadOnly);
    // A result other than 1 becomes the text "failed", which never matches an expected dump.
    return result == 1 ? printed.readAll() : QByteArray("failed");
}

QByteArray stored(bool withCharacters, const QByteArray &data, int indent, int indentFirstLine)
{
    // Filling with 0xAA makes any byte the helper did not write stand out.
    QByteArray buffer(4096, '\xAA');
    char *cursor = buffer.data();
    const int result = withCharacters
        ? print_hex_stored(&cursor, buffer.constData() + buffer.size(), data.constData(), int(data.size()), indent,
                           indentFirstLine)
        : print_hex_stored_no_ascii(&cursor, buffer.constData() + buffer.size(), data.constData(), int(data.size()),
                                    indent, indentFirstLine);
    // The cursor must end on a zero the helper wrote; the dump is everything before it.
    if (result != 1 || *cursor != '\0')
        return "failed";
    return buffer.left(int(cursor - buffer.constData()));
}

} // namespace

class tst_PrintHex : public QObject
{
    Q_OBJECT

private slots:
    void dump_data();
    void dump();
    void fileOnlyWhenEnabledAndAppended();
    void storedAppendsAndStopsAtTheEnd();
    void unusableArguments();
};

void tst_PrintHex::dump_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("indent");
    QTest::addColumn<bool>("indentFirstLine");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("hexOnly");

    // Empty data prints nothing at all, even with an indent.
    QTest::newRow("nothing") << QByteArray() << 4 << true << QByteArray() << QByteArray();
    // Each byte takes three columns, so the hex part is 48 columns padded with spaces, then the
    // characters, then a newline; one byte gives "41" and 46 spaces.
    QTest::newRow("one byte, padded")
        << QByteArray("A") << 0 << false
        << QByteArray("41                                              A\n")
        << QByteArray("41                                              \n");
    // Bytes '0' through 'Z' (so ':' and '@' too) and 'a' through 'z' show as themselves; their
    // neighbours '/', '[', '`', '{', and space, 0 and 0xFF show as dots.
    QTest::newRow("which bytes show as themselves")
        << QByteArray("/09:@Z[`az{ \x00\xff", 14) << 0 << false
        << QByteArray("2F 30 39 3A 40 5A 5B 60 61 7A 7B 20 00 FF       .09:@Z..az....\n")
        << QByteArray("2F 30 39 3A 40 5A 5B 60 61 7A 7B 20 00 FF       \n");
    // Sixteen bytes fill one line exactly, with no empty second line.
    QTest::newRow("exactly one line")
        << QByteArray("0123456789abcdef") << 2 << true
        << QByteArray("  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 0123456789abcdef\n")
        << QByteArray("  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 \n");
    // Later lines are always indented, here by 3, while the first is not; 18 bytes wrap after the
    // sixteenth.
    QTest::newRow("second line, first not indented")
        << QByteArray("ABCDEFGHIJKLMNOPqr") << 3 << false
        << QByteArray("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP\n"
                      "   71 72                                           qr\n")
        << QByteArray("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \n"
                      "   71 72                                           \n");
    QTest::newRow("second line, both indented")
        << QByteArray("ABCDEFGHIJKLMNOPq") << 1 << true
        << QByteArray(" 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP\n"
                      " 71                                              q\n")
        << QByteArray(" 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \n"
                      " 71                                              \n");
    // A negative indent prints no spaces.
    QTest::newRow("negative indent as none")
        << QByteArray("\x01") << -5 << true
        << QByteArray("01                                              .\n")
        << QByteArray("01                                              \n");
}

// All four helpers write the same text: standard output, a file, a buffer.
void tst_PrintHex::dump()
{
    QFETCH(QByteArray, data);
    QFETCH(int, indent);
    QFETCH(bool, indentFirstLine);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, hexOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.txt"));

    QCOMPARE(stored(true, data, indent, indentFirstLine), text);
    QCOMPARE(stored(false, data, indent, indentFirstLine), hexOnly);
    QCOMPARE(printedToStdout(data, indent, indentFirstLine, dir.filePath(QStringLiteral("stdout.txt"))), text);
    QCOMPARE(print_hex_file(1, QFile::encodeName(path).constData(), data.constData(), int(data.size()), indent,
                            indentFirstLine),
             1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text);
}

void tst_PrintHex::fileOnlyWhenEnabledAndAppended()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("dump.txt")));

    // With the first argument 0 the call still reports success but creates no file.
    QCOMPARE(print_hex_file(0, path.constData(), "A", 1, 0, 0), 1);
    QVERIFY(!QFile::exists(QString::fromLocal8Bit(path)));

    // Enabled calls append, so the file ends with both lines in order.
    QCOMPARE(print_hex_file(1, path.constData(), "A", 1, 0, 0), 1);
    QCOMPARE(print_hex_file(1, path.constData(), "B", 1, 0, 0), 1);
    QFile file(QString::fromLocal8Bit(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("41                                              A\n"
                                        "42                                              B\n"));
}

void tst_PrintHex::storedAppendsAndStopsAtTheEnd()
{
    const QByteArray line("41                                              \n"); // 49 characters
    // 108 bytes of 0xAA; the end given to the helper is at 59, leaving 10 bytes after one line and
    // 49 bytes beyond end that must stay 0xAA.
    QByteArray buffer(2 * line.size() + 10, '\xAA');
    char *cursor = buffer.data();
    char *end = buffer.data() + line.size() + 10; // room for one line, not two

    QCOMPARE(print_hex_stored_no_ascii(&cursor, end, "A", 1, 0, 0), 1);
    QCOMPARE(cursor, buffer.data() + line.size());
    // The second line needs 49 bytes plus a terminator but only 10 remain, so it returns 0 after
    // writing 9 characters and a zero at end - 1.
    QCOMPARE(print_hex_stored_no_ascii(&cursor, end, "A", 1, 0, 0), 0);

    // Cut short, zero-terminated inside the buffer, nothing written past its end.
    QCOMPARE(cursor, end - 1);
    QCOMPARE(QByteArray(buffer.constData()), line + line.left(9));
    QCOMPARE(buffer.mid(int(end - buffer.constData())), QByteArray(line.size(), '\xAA'));
    // With the cursor on the last byte there is no room at all: 0 again, and the cursor stays.
    QCOMPARE(print_hex_stored(&cursor, end, "A", 1, 0, 0), 0);
    QCOMPARE(cursor, end - 1);
}

void tst_PrintHex::unusableArguments()
{
    char buffer[8] = "keep";
    char *cursor = buffer;
    // Null data, a negative length, a null cursor pointer and an end equal to the cursor are each
    // refused with 0, leaving cursor and text as they were.
    QCOMPARE(print_hex_stored(&cursor, buffer + sizeof(buffer), nullptr, 3, 0, 0), 0);
    QCOMPARE(print_hex_stored(&cursor, buffer + sizeof(buffer), "A", -1, 0, 0), 0);
    QCOMPARE(print_hex_stored(nullptr, buffer + sizeof(buffer), "A", 1, 0, 0), 0);
    QCOMPARE(print_hex_stored(&cursor, buffer, "A", 1, 0, 0), 0);
    QCOMPARE(cursor, buffer);
    QCOMPARE(QByteArray(buffer), QByteArray("keep"));
    // The file and standard output helpers also return 0 for a null path or null data.
    QCOMPARE(print_hex_file(1, nullptr, "A", 1, 0, 0), 0);
    QCOMPARE(print_hex(nullptr, 1, 0, 0), 0);
}

QTEST_GUILESS_MAIN(tst_PrintHex)
#include "tst_printhex.moc"
