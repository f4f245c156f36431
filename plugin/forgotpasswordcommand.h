#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace KestZuASignOn {

// The platform's accounts-setup program, opened on its forgotten-password
// page for one client application. The sign-in dialog offers its command
// line as a link; the plugin can also start it itself.
class ForgotPasswordCommand
{
public:
    static QString defaultProgram();

    explicit ForgotPasswordCommand(const QString &program = defaultProgram());

    // The options the accounts program expects, one argument each.
    static QStringList arguments(const QString &consumerKey, const QString &consumerSecret, int server,
                                 const QString &serviceId);
    // Canonical path of the program (links resolved); empty, with a log
    // line, when it is not installed.
    QString programPath() const;
    // Program and arguments as one line. An argument holding blanks or
    // quotes is quoted so that QProcess::splitCommand gives the same list
    // back. Empty when the program is not installed.
    QString commandLine(const QString &consumerKey, const QString &consumerSecret, int server,
                        const QString &serviceId) const;
    // Starts the program as a child of `parent` with the arguments as a list
    // (never through a shell or a split string); the process object goes
    // away when the program ends. False when the program is not installed.
    bool launch(QObject *parent, const QString &consumerKey, const QString &consumerSecret, int server,
                const QString &serviceId) const;

private:
    QString mProgram;
};

} // namespace KestZuASignOn
