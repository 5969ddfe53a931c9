#pragma once

#include <QString>
#include <QStringList>

namespace vk {

// The program block: one instance per user, the handoff of a later start's parameters, the
// main window and the message loop. Returns the process's exit code.
int RunVorkeep(int argc, char** argv);

// Where the configuration lives: beside the executable when that folder is writable (portable
// use) and not the folder the program is installed to, otherwise in the user's configuration
// folder.
QString ConfigFilePath();
// The user's configuration folder of the program: $XDG_CONFIG_HOME/Vorkeep (~/.config/Vorkeep).
QString UserConfigFolder();

// Project file parameters made absolute against the current folder, since the instance that
// takes them may run elsewhere; the switch and other parameters stay as they are.
QStringList AbsoluteParameters(const QStringList& parameters);

} // namespace vk
