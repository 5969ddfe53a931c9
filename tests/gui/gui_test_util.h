#pragma once

#include "app/main_window.h"
#include "qtcommon/message_box.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QDialog;
class QTableView;
class QWidget;

namespace vk {
class TProjectTree;
}

namespace vk::test {

// Answers the program's message boxes while alive: each question box takes the next queued
// answer (No when none is left); every box is recorded.
class TBoxAnswers {
public:
    TBoxAnswers();
    ~TBoxAnswers();
    TBoxAnswers(const TBoxAnswers&) = delete;
    TBoxAnswers& operator=(const TBoxAnswers&) = delete;

    void Queue(bool answer) { FAnswers.append(answer); }
    const QList<TBoxCall>& Calls() const { return FCalls; }
    // The only box shown so far (fails the test when there were others).
    TBoxCall Single() const;
    void Clear() { FCalls.clear(); }

private:
    QList<bool> FAnswers;
    QList<TBoxCall> FCalls;
};

// Records ShellOpen calls instead of opening anything.
class TShellRecorder {
public:
    TShellRecorder();
    ~TShellRecorder();
    TShellRecorder(const TShellRecorder&) = delete;
    TShellRecorder& operator=(const TShellRecorder&) = delete;
    const QList<QPair<QString, QString>>& Calls() const { return FCalls; }

private:
    QList<QPair<QString, QString>> FCalls;
};

// Runs `action` on the next modal dialog as soon as it is shown (from a zero-delay timer), so a
// test can fill it and accept or reject it. Gives up (and fails) after a few seconds.
void WhenModalShown(std::function<void(QDialog*)> action);

// Runs `fn` with the next modal dialog of type T, then closes it with `result` unless fn did.
template <typename T>
void WhenDialogShown(std::function<void(T*)> fn, int result) {
    WhenModalShown([fn, result](QDialog* dialog) {
        T* typed = qobject_cast<T*>(dialog);
        QVERIFY2(typed, "unexpected modal dialog");
        if (fn)
            fn(typed);
        if (typed->isVisible())
            typed->done(result);
    });
}

// A project folder with a few files and an archive for it, made with the core; `points` restore
// points are backed up (each after changing a file). Returns the archive path.
QString MakeSampleArchive(const QString& dir, const QString& name, int points, bool compareByHash = true);

// A main window on a configuration file in a temporary folder; the folder also holds the
// sample archives a test makes.
class TMainFixture {
public:
    TMainFixture();
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString ConfigFile() const { return Path("Vorkeep.config"); }
    // A new window (the previous one is destroyed first, without saving).
    TMainWindow& Open(const QStringList& arguments = {}, const TProjectDialogs& dialogs = {});
    TMainWindow& Window() { return *FWindow; }
    void Close() { FWindow.reset(); }
    QString Archive(const QString& name, int points = 1) { return MakeSampleArchive(FDir.path(), name, points); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TMainWindow> FWindow;
};

// The window's command of that name.
QAction* Action(QWidget* window, const char* name);

// The window's child of that type and object name; ends the test run when there is none.
template <typename T>
T* Child(QObject* window, const char* name) {
    T* child = window->findChild<T*>(name);
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The main window's project tree and restore point list.
TProjectTree* ProjectTree(TMainWindow& window);
QTableView* PointList(TMainWindow& window);

// Gives the test process its own XDG_RUNTIME_DIR (Qt warns without one) and the offscreen platform.
void PrepareEnvironment();

} // namespace vk::test

// QTEST_MAIN with the environment prepared first.
#define VK_GUI_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char** argv) {                                                                                  \
        vk::test::PrepareEnvironment();                                                                                \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
