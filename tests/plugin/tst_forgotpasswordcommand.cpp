/*
 * Tests ForgotPasswordCommand. From a consumer key, secret, server number and service id it builds
 * an argument list and a command line for an external program, and it can start that program.
 * initTestCase writes a shell script that prints each argument it receives on its own line into a
 * file, and reaches the script through a symbolic link; the other tests run against that link. The
 * tests compare the command line with the argument list, split it back with
 * QProcess::splitCommand, launch the program and read back what it received, and check that a
 * missing program gives an empty command line and a failed launch.
 */
#include "plugin/forgotpasswordcommand.h"

#include <QtTest>

using KestZuASignOn::ForgotPasswordCommand;

// A stand-in accounts program that writes each argument it got on a line of
// its own, reached through a symbolic link as on the platform.
class tst_ForgotPasswordCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documentedCommandLine();
    void awkwardValues_data();
    void awkwardValues();
    void missingProgram();

private:
    // The script, the link and the output file all live here for the whole run; QTemporaryDir
    // removes the directory by default when the test object is destroyed.
    QTemporaryDir dir;
    QString program;
    QString link;
    QString output;
};

void tst_ForgotPasswordCommand::initTestCase()
{
    QVERIFY(dir.isValid());
    program = dir.filePath(QStringLiteral("kestplugin-real"));
    link = dir.filePath(QStringLiteral("kestplugin"));
    output = dir.filePath(QStringLiteral("arguments"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes to '<output>.tmp' and then renames it, so the output file appears only
    // once it is complete; awkwardValues waits for it to exist and then reads it whole. '%s' is
    // not a Qt placeholder, so .arg fills only the two %1 places, and printf prints blanks, quotes
    // and shell words as they are.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                     .arg(output)
                     .toUtf8());
    script.close();
    // Only the owner may run the script; without the execute bit, launching it through the link
    // fails.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The command is always built from this link, so the expected paths use canonicalFilePath to
    // check that links are resolved.
    QVERIFY(QFile::link(program, link));
}

void tst_ForgotPasswordCommand::documentedCommandLine()
{
    // Server 3 appears as the plain number after --server, and the service id appears twice, after
    // --serviceid and after --create.
    const QString line = ForgotPasswordCommand(link).commandLine(QStringLiteral("app-key"), QStringLiteral("s3cret"), 3,
                                                                 QStringLiteral("kest"));
    // The program by its real path, links resolved.
    QCOMPARE(line, QFileInfo(program).canonicalFilePath()
                 + QStringLiteral(" --key app-key --secret s3cret --server 3 --serviceid kest --state ForgotPassword"
                                  " --create kest"));
}

void tst_ForgotPasswordCommand::awkwardValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("service");
    QTest::newRow("blanks") << QStringLiteral("my app") << QStringLiteral("a b  c") << QStringLiteral("kest");
    QTest::newRow("an option smuggled in a quote")
        << QStringLiteral("k\" --state \"Other") << QStringLiteral("s") << QStringLiteral("kest");
    QTest::newRow("single quotes and shell words")
        << QStringLiteral("k'; touch /tmp/x; '") << QStringLiteral("$(id)") << QStringLiteral("`id` x");
}

// Each value arrives as exactly one argument, both when the plugin starts the
// program and when the dialog's link target is split as a command line.
void tst_ForgotPasswordCommand::awkwardValues()
{
    QFETCH(QString, key);
    QFETCH(QString, secret);
    QFETCH(QString, service);
    const QStringList expected = ForgotPasswordCommand::arguments(key, secret, 7, service);
    // The documented command line has 12 tokens after the program path, with the key at index 1
    // right after --key; the program path itself is not in the list.
    QCOMPARE(expected.size(), 12);
    QCOMPARE(expected.at(1), key);

    ForgotPasswordCommand command(link);
    // splitCommand undoes the quoting that commandLine applied, so a value that escaped its quotes
    // would come back as extra or split entries and fail this comparison.
    const QStringList split = QProcess::splitCommand(command.commandLine(key, secret, 7, service));
    QCOMPARE(split, QStringList{QFileInfo(program).canonicalFilePath()} + expected);

    // The output of an earlier row is removed first, so QTRY_VERIFY waits for the output of this
    // launch.
    QFile::remove(output);
    QObject parent;
    QVERIFY(command.launch(&parent, key, secret, 7, service));
    QTRY_VERIFY(QFile::exists(output));
    QFile written(output);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the last newline; no row has an empty value, so
    // nothing else is dropped.
    QCOMPARE(QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    QTRY_COMPARE(parent.children().size(), 0); // the process object goes when the program ends
}

void tst_ForgotPasswordCommand::missingProgram()
{
    // A path in the temporary directory that was never created.
    ForgotPasswordCommand command(dir.filePath(QStringLiteral("not-installed")));
    const char *message = "KEST ACCOUNTS UI exe is missing..... account-plugin-kest installed ?????";
    // commandLine and launch each log the same critical message, and ignoreMessage covers a single
    // occurrence, so it is set up again before each call.
    QTest::ignoreMessage(QtCriticalMsg, message);
    QVERIFY(command.commandLine(QStringLiteral("k"), QStringLiteral("s"), 0, QStringLiteral("kest")).isEmpty());
    QObject parent;
    QTest::ignoreMessage(QtCriticalMsg, message);
    QVERIFY(!command.launch(&parent, QStringLiteral("k"), QStringLiteral("s"), 0, QStringLiteral("kest")));
    // A failed launch leaves no child object under the parent.
    QCOMPARE(parent.children().size(), 0);
}

QTEST_GUILESS_MAIN(tst_ForgotPasswordCommand)
#include "tst_forgotpasswordcommand.moc"
