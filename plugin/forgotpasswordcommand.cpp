/*
 * Turns a client's key, secret, server number and service id into the forgotten-password
 * invocation of the accounts-setup program. commandLine quotes the program and its arguments into
 * one string, and launch passes the same arguments as a list to a QProcess made a child of the
 * given parent. Both call programPath first and stop when it returns empty.
 */
#include "plugin/forgotpasswordcommand.h"

#include "plugin/logging.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace KestZuASignOn {

namespace {

// Quoted the way QProcess::splitCommand reads it: inside quotes, three
// quotes stand for one.
QString quoted(const QString &argument)
{
    // An argument stays bare only when it is non-empty and holds no blank or double quote; an
    // empty one becomes "" so that it survives splitting.
    const bool plain = !argument.isEmpty()
        && std::none_of(argument.begin(), argument.end(),
                        [](QChar c) { return c.isSpace() || c == QLatin1Char('"'); });
    if (plain)
        return argument;
    QString escaped = argument;
    // For example, a"b becomes "a"""b", which splitCommand reads back as a"b.
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString ForgotPasswordCommand::defaultProgram()
{
    return QStringLiteral("/usr/lib/AccountSetup/kestplugin");
}

ForgotPasswordCommand::ForgotPasswordCommand(const QString &program)
    : mProgram(program)
{
}

QStringList ForgotPasswordCommand::arguments(const QString &consumerKey, const QString &consumerSecret, int server,
                                             const QString &serviceId)
{
    // Each option and its value are separate elements, so no value needs quoting on this path.
    return {QStringLiteral("--key"),       consumerKey,
            QStringLiteral("--secret"),    consumerSecret,
            QStringLiteral("--server"),    QString::number(server),
            QStringLiteral("--serviceid"), serviceId,
            QStringLiteral("--state"),     QStringLiteral("ForgotPassword"),
            QStringLiteral("--create"),    QStringLiteral("kest")};
}

QString ForgotPasswordCommand::programPath() const
{
    const QFileInfo program(mProgram);
    if (!program.exists()) {
        qCCritical(lcPlugin) << "KEST ACCOUNTS UI exe is missing..... account-plugin-kest installed ?????";
        return QString();
    }
    return program.canonicalFilePath();
}

QString ForgotPasswordCommand::commandLine(const QString &consumerKey, const QString &consumerSecret, int server,
                                           const QString &serviceId) const
{
    const QString program = programPath();
    if (program.isEmpty())
        return QString();
    QStringList parts{quoted(program)};
    for (const QString &argument : arguments(consumerKey, consumerSecret, server, serviceId))
        parts << quoted(argument);
    return parts.join(QLatin1Char(' '));
}

bool ForgotPasswordCommand::launch(QObject *parent, const QString &consumerKey, const QString &consumerSecret,
                                   int server, const QString &serviceId) const
{
    const QString program = programPath();
    if (program.isEmpty())
        return false;
    auto *process = new QProcess(parent);
    // The process deletes itself once it finishes; a failure to connect is only logged.
    if (!QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                          &QObject::deleteLater))
        qCWarning(lcPlugin) << "Failed to connect finished to deleteLAter";
    // A program that never starts never finishes either.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(program, arguments(consumerKey, consumerSecret, server, serviceId), QIODevice::ReadWrite);
    // True only means a start was requested; a failure to start arrives later through
    // errorOccurred.
    return true;
}

} // namespace KestZuASignOn
