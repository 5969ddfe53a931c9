// How long the restore dialog takes to open a restore point of many files: from creating the
// dialog to its first full paint, including reading the point's file list from the archive and
// building the tree. The archive is made once under the work folder: a first backup of half the
// files and a second one that adds the other half, so the opened point holds new files and
// references alike. Then the filter field: each keystroke of typing a name, a wildcard, and
// clearing the field, from the key to the repainted tree.
//
//   vorkeep_restore_tree_bench WORK_FOLDER [--files N] [--runs R]
#include "archive/pbf.h"
#include "archive/restore_tree.h"
#include "bench/bench_clock.h"
#include "dialogs/common/progress_window.h"
#include "dialogs/restore/restore_dialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace vk;
using vk::bench::Median;
using vk::bench::ProcessCpuMs;

namespace {

// File i of the corpus: 10 top folders of 10 sub-folders each, names and sizes varied.
QString CorpusName(int i) {
    return QString("module%1/part%2/file%3.%4")
        .arg(i % 10)
        .arg((i / 10) % 10)
        .arg(i, 6, 10, QChar('0'))
        .arg(i % 3 == 0   ? "pas"
             : i % 3 == 1 ? "c"
                          : "h");
}

void WriteFiles(const QString& project, int from, int to) {
    for (int i = from; i < to; ++i) {
        const QString path = project + "/" + CorpusName(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("// file ") + QByteArray::number(i) + "\n" + QByteArray(i % 200, 'x'));
    }
}

QString MakeArchive(const QString& work, int files) {
    const QString archive = work + QString("/restore_tree_%1.pbf").arg(files);
    if (QFile::exists(archive))
        return archive;
    const QString project = work + QString("/restore_tree_%1").arg(files);
    QDir(project).removeRecursively();
    std::printf("making the corpus: %d files in two backups...\n", files);
    TPBF pbf(archive.toStdString() + ".part");
    pbf.CreateNew("Large", "", project.toStdString() + "/", "", "", true, kCompressionZlib);
    pbf.Open();
    WriteFiles(project, 0, files / 2);
    pbf.Backup({}, "first half", true);
    WriteFiles(project, files / 2, files);
    pbf.Backup({}, "second half", true);
    pbf.Close();
    QFile::rename(archive + ".part", archive);
    return archive;
}

// Types the texts into the filter field one after the other, as keystrokes would set them: the
// wall and CPU time of each until the tree is repainted.
struct TKeystroke {
    QString Text;
    double Ms = 0;
    double CpuMs = 0;
};

std::vector<TKeystroke> TimeKeystrokes(TRestoreDialog& dialog, const QStringList& texts) {
    std::vector<TKeystroke> times;
    for (const QString& text : texts) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = ProcessCpuMs();
        dialog.edtFilter->setText(text);
        dialog.repaint();
        QApplication::processEvents();
        times.push_back({text, timer.nsecsElapsed() / 1e6, ProcessCpuMs() - cpu});
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s WORK_FOLDER [--files N] [--runs R]\n", argv[0]);
        return 2;
    }
    int files = 100000, runs = 5;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--files")
            files = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
    }
    QDir().mkpath(args[1]);
    const QString archive = MakeArchive(QDir(args[1]).absolutePath(), files);

    std::vector<double> listTimes, treeTimes, dialogTimes, dialogCpu;
    for (int run = 0; run < runs; ++run) {
        // The parts: reading the file list, and building the tree from it.
        {
            TPBF pbf(archive.toStdString());
            pbf.Open();
            QElapsedTimer timer;
            timer.start();
            const TEffectiveList list = pbf.EffectiveList(1, true);
            listTimes.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            TRestoreTree tree(pbf.ProjectName(), 1, list.Files());
            treeTimes.push_back(timer.nsecsElapsed() / 1e6);
        }
        // The whole: the dialog as the program opens it, with its progress window.
        TPBF pbf(archive.toStdString());
        pbf.Open();
        pbf.SetProgressFactory(MakeProgressFactory(nullptr));
        QElapsedTimer timer;
        timer.start();
        const double cpu = ProcessCpuMs();
        {
            TRestoreDialog dialog(nullptr, pbf, 1);
            dialog.show();
            dialog.repaint();
            QApplication::processEvents();
            dialogTimes.push_back(timer.nsecsElapsed() / 1e6);
            dialogCpu.push_back(ProcessCpuMs() - cpu);
            const int shown = dialog.Files() ? static_cast<int>(dialog.Files()->size()) : -1;
            if (run == 0 && shown != files) {
                std::fprintf(stderr, "the restore point holds %d files, not %d\n", shown, files);
                return 1;
            }
        }
    }
    std::printf("restore point of %d files, %d runs (median / slowest):\n", files, runs);
    std::printf("  file list from the archive %8.1f ms / %8.1f ms\n", Median(listTimes),
                *std::max_element(listTimes.begin(), listTimes.end()));
    std::printf("  tree from the file list    %8.1f ms / %8.1f ms\n", Median(treeTimes),
                *std::max_element(treeTimes.begin(), treeTimes.end()));
    std::printf("  restore dialog open        %8.1f ms / %8.1f ms   (CPU time of the program %.1f ms / %.1f ms)\n",
                Median(dialogTimes), *std::max_element(dialogTimes.begin(), dialogTimes.end()), Median(dialogCpu),
                *std::max_element(dialogCpu.begin(), dialogCpu.end()));
    std::printf("limit 2000 ms: %s\n", Median(dialogTimes) < 2000 ? "met" : "NOT met");

    // Typing "file01234", a wildcard and clearing: the first letters match every file.
    const QStringList typed = {"f",        "fi",        "fil",           "file", "file0", "file01", "file012",
                               "file0123", "file01234", "file0123",      "",     "*",     "*.",     "*.p",
                               "*.pa",     "*.pas",     "module3/*.pas", ""};
    std::vector<double> keys, keysCpu;
    TKeystroke slowest;
    TPBF pbf(archive.toStdString());
    pbf.Open();
    TRestoreDialog dialog(nullptr, pbf, 1);
    dialog.show();
    QApplication::processEvents();
    for (int run = 0; run < runs; ++run)
        for (const TKeystroke& key : TimeKeystrokes(dialog, typed)) {
            keys.push_back(key.Ms);
            keysCpu.push_back(key.CpuMs);
            if (key.Ms > slowest.Ms)
                slowest = key;
        }
    std::printf("filter, %zu keystrokes (median / slowest):\n", keys.size());
    std::printf("  one keystroke              %8.1f ms / %8.1f ms   (CPU time of the program %.1f ms / %.1f ms; "
                "slowest: \"%s\")\n",
                Median(keys), slowest.Ms, Median(keysCpu), *std::max_element(keysCpu.begin(), keysCpu.end()),
                slowest.Text.isEmpty() ? "(cleared)" : qPrintable(slowest.Text));
    std::printf("limit 100 ms per keystroke: %s\n", slowest.Ms < 100 ? "met" : "NOT met");
    return 0;
}
