#pragma once

#include <QString>
#include <QStringList>

// The help text of each kestauth-client command ("kestauth-client COMMAND
// --help"). A new command adds its entry here and a section to the manual
// page kestauth-client.1.
QStringList helpCommands();
// Empty for a command that does not exist.
QString commandHelp(const QString &command);
