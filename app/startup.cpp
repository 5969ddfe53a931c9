/*
 * Takes the process from its command line to the event loop and back out. Parameters are made
 * absolute first, then the instance lock decides: without it they go to the running instance and
 * this process ends with 0, with it the handoff server and the main window are built and the loop
 * runs. SIGTERM and SIGINT reach the window through a socket pair, so the closing happens in the
 * event loop and not in the signal handler.
 */
#include "app/startup.h"

#include "app/main_window.h"
#include "app/single_instance.h"
#include "dialogs/program/settings_dialog.h"
#include "support/config_document.h"
#include "support/paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vk {

namespace {

// The handler writes to [0] and the notifier watches [1]. They are global because a signal handler
// is given no context of its own.
int gSignalFds[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed; write() is async-signal-safe, so the
// handler only leaves a byte for the event loop.
void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalFds[0], &byte, 1);
}

// SIGTERM and SIGINT close the main window as its close button would, so the configuration is
// written when the session ends.
void CloseOnTerminate(TMainWindow& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(gSignalFds[1], &byte, 1);
        // Off after the first byte: a further signal during the closing does not call close()
        // again.
        notifier->setEnabled(false);
        window.close();
    });
    // Installed last, when both descriptors are valid. If the socket pair fails, the signals keep
    // the action they had.
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool IsSwitch(const QString& parameter) {
    return parameter == "/backup";
}

} // namespace

QString ConfigFilePath() {
    const QString exeFolder = QString::fromStdString(ExeFolder());
    // An installed program keeps it per user even when root could write the program's folder.
    const bool installed = QDir(exeFolder) == QDir(VORKEEP_INSTALL_BINDIR);
    // access() grants root nearly everything, hence the separate test for the install folder.
    if (!installed && ::access(QFile::encodeName(exeFolder).constData(), W_OK) == 0)
        return exeFolder + kConfigFileName;
    const QString folder = UserConfigFolder();
    QDir().mkpath(folder);
    return folder + "/" + kConfigFileName;
}

QString UserConfigFolder() {
    // GenericConfigLocation adds no organization or application name, so the path does not depend
    // on what was set on QApplication.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Vorkeep";
}

// Gives one entry per parameter, in the same order: started in /home/u, "docs/a" becomes
// "/home/u/docs/a", while "/backup" and an empty string pass unchanged.
QStringList AbsoluteParameters(const QStringList& parameters) {
    QStringList result;
    for (const QString& parameter : parameters) {
        if (IsSwitch(parameter) || parameter.isEmpty() || QFileInfo(parameter).isAbsolute())
            result.append(parameter);
        else
            result.append(QFileInfo(parameter).absoluteFilePath());
    }
    return result;
}

int RunVorkeep(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vorkeep");
    QApplication::setOrganizationName("Vorkeep");
    // A window hidden in the tray is not open, yet the loop must go on.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList parameters = AbsoluteParameters(QApplication::arguments().mid(1));

    // Declared before the server and the window, so it is destroyed after both: the lock is held
    // until they are gone.
    TInstanceLock lock;
    if (!lock.TryLock()) {
        SendHandoff(parameters);
        return 0;
    }
    THandoffServer server;
    server.Listen();

    TMainWindowSetup setup;
    setup.ConfigFile = ConfigFilePath();
    setup.Arguments = parameters;
    setup.Server = &server;
    TMainWindow window(setup);
    CloseOnTerminate(window);
    if (Settings.Minimize)
        window.MinimizeToTray();
    else
        window.show();
    return QApplication::exec();
}

} // namespace vk
