// A backup and a restore started from the windows beside the same jobs through vorkeep-cli, on
// the same files, in interleaved runs.
//
// Backup: the backup dialog's "Backup" button until the report is on the screen (progress
// windows included) beside `vorkeep-cli backup`; both start from a new archive. Restore: opening
// the restore dialog on the restore point (reading its list, building the tree) and its
// "Restore" button until the run ends, beside `vorkeep-cli restore`, into empty folders. The
// restored files are compared with the originals once.
//
//   vorkeep_window_jobs_bench WORK_FOLDER --tree FOLDER --cli VORKEEP_CLI [--runs R]
#include "archive/pbf.h"
#include "dialogs/backup/backup_dialog.h"
#include "dialogs/backup/backup_report_dialog.h"
#include "dialogs/common/progress_window.h"
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/restore/restore_model.h"
#include "qtcommon/message_box.h"
#include "support/heap_tuning.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vk;

namespace {

struct TSetup {
    QString Work;
    QString Tree;
    QString Cli;
};

[[noreturn]] void Fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::exit(1);
}

// Runs the command-line tool; its wall-clock time in ms.
double RunCli(const TSetup& setup, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(setup.Cli, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail("vorkeep-cli " + args.join(' ') + " failed");
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    process.readAllStandardOutput();
    return ms;
}

void CreateArchive(const TSetup& setup, const QString& archive) {
    QFile::remove(archive);
    RunCli(setup, {"create", archive, "--name", "bench", "--folder", setup.Tree});
}

void EmptyFolder(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

double BackupThroughWindows(const QString& archive) {
    TPBF pbf(archive.toStdString());
    if (pbf.Open() != TOpenResult::Ok)
        Fail("cannot open " + archive);
    pbf.SetProgressFactory(MakeProgressFactory(nullptr));
    TBackupDialog dialog(nullptr, pbf);
    dialog.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    double shown = -1;
    // The report is modal: close it as soon as it is up.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* report = qobject_cast<TBackupReportDialog*>(QApplication::activeModalWidget())) {
            if (shown < 0)
                shown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            report->done(QDialog::Accepted);
        }
    });
    watch.start(0);
    timer.start();
    dialog.btnBackup->click();
    watch.stop();
    if (shown < 0 || pbf.PointCount() != 1)
        Fail("the backup through the windows did not show its report");
    return shown;
}

struct TRestoreTimes {
    double Open = 0;
    double Total = 0;
};

TRestoreTimes RestoreThroughWindows(const QString& archive, const QString& target) {
    TPBF pbf(archive.toStdString());
    if (pbf.Open(true) != TOpenResult::Ok)
        Fail("cannot open " + archive);
    pbf.SetProgressFactory(MakeProgressFactory(nullptr));
    TRestoreTimes times;
    QElapsedTimer timer;
    timer.start();
    TRestoreDialog dialog(nullptr, pbf, 0);
    dialog.show();
    QApplication::processEvents();
    times.Open = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Everything ticked, as a click on the project's root would.
    TRestoreTreeModel* model = dialog.Model();
    model->setData(model->IndexOf(TRestoreTree::kRoot), Qt::Checked, Qt::CheckStateRole);
    dialog.edtRestoreFolder->setText(target);
    dialog.btnRestore->click();
    times.Total = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Line(const char* what, const std::vector<double>& windows, const std::vector<double>& cli) {
    std::printf("  %-36s %9.1f ms  %9.1f ms  %5.2fx\n", what, Median(windows), Median(cli),
                Median(windows) / Median(cli));
}

} // namespace

int main(int argc, char** argv) {
    vk::TuneHeap(); // as the window program does
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        Fail(QString("usage: %1 WORK_FOLDER --tree FOLDER --cli VORKEEP_CLI [--runs R]").arg(argv[0]));
    TSetup setup;
    int runs = 5;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--tree")
            setup.Tree = QDir(args[i + 1]).absolutePath();
        else if (args[i] == "--cli")
            setup.Cli = args[i + 1];
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    if (setup.Tree.isEmpty() || setup.Cli.isEmpty())
        Fail("--tree and --cli are required");
    setup.Work = QDir(args[1]).absoluteFilePath("window-jobs-work");
    EmptyFolder(setup.Work);
    // Any box would stop the job: record it and fail.
    SetBoxHandler([](const TBoxCall& call) -> bool { Fail("unexpected box: " + call.Caption + ": " + call.Text); });

    const QString cliArchive = setup.Work + "/cli.pbf";
    const QString windowArchive = setup.Work + "/windows.pbf";
    const QString cliOut = setup.Work + "/out-cli";
    const QString windowOut = setup.Work + "/out-windows";
    std::vector<double> backupCli, backupWindows, restoreCli, restoreWindows, restoreOpen;
    for (int run = 0; run < runs; ++run) {
        CreateArchive(setup, cliArchive);
        backupCli.push_back(RunCli(setup, {"backup", cliArchive}));
        CreateArchive(setup, windowArchive);
        backupWindows.push_back(BackupThroughWindows(windowArchive));

        EmptyFolder(cliOut);
        restoreCli.push_back(RunCli(setup, {"restore", cliArchive, "0", "--to", cliOut}));
        EmptyFolder(windowOut);
        const TRestoreTimes times = RestoreThroughWindows(windowArchive, windowOut);
        restoreOpen.push_back(times.Open);
        restoreWindows.push_back(times.Total);
        if (run == 0 && QProcess::execute("diff", {"-r", "-q", setup.Tree, windowOut}) != 0)
            Fail("the files restored through the windows differ from the originals");
        std::printf("run %d of %d done\n", run + 1, runs);
        std::fflush(stdout);
    }
    QDir(setup.Work).removeRecursively();
    std::printf("%s, %d runs (medians):\n", qPrintable(setup.Tree), runs);
    std::printf("  %-36s %12s  %12s  %6s\n", "", "windows", "vorkeep-cli", "ratio");
    Line("backup", backupWindows, backupCli);
    Line("restore (dialog opened, then run)", restoreWindows, restoreCli);
    std::printf("  of which opening the restore dialog  %9.1f ms\n", Median(restoreOpen));
    return 0;
}
