// How long the file history viewer takes to open a file of 100,000 lines (about 4 MB) with its
// highlighter, up to its first full paint, and to compare two versions of it with 1% of the lines
// changed and show the marks. The archive (two backups of one generated C++ file) is made once
// under the work folder.
//
//   vorkeep_file_view_bench WORK_FOLDER [--lines N] [--runs R]
#include "archive/pbf.h"
#include "bench/bench_clock.h"
#include "dialogs/view/fileview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

using namespace vk;
using vk::bench::Median;
using vk::bench::ProcessCpuMs;

namespace {

// The caller owns the generator, so the same seed and the same calls give the same lines. The
// number i appears only in the assignment form. The closing brace form carries no number, so a
// replacement line can come out equal to the line it replaces.
QByteArray Line(std::mt19937& rng, int i) {
    static const char* const words[] = {"count", "index", "buffer", "name", "value", "result", "item", "size"};
    const char* a = words[rng() % 8];
    const char* b = words[rng() % 8];
    switch (rng() % 4) {
    case 0:
        return QByteArray("    ") + a + "_" + QByteArray::number(i) + " = " + b + "(" +
               QByteArray::number(rng() % 10000) + ");";
    case 1:
        return QByteArray("    if (") + a + " > " + b + "_" + QByteArray::number(rng() % 99999) + ") {";
    case 2:
        return QByteArray("        // ") + a + " " + b + " " + QByteArray::number(rng() % 99999);
    default:
        return "    }";
    }
}

// Reuses an archive that already has its final name. The backups go to a ".part" file that is
// renamed only after Close, so an interrupted run leaves nothing that a later run would take for a
// finished archive. The line count is part of the name, which keeps corpora of different sizes
// apart.
QString MakeArchive(const QString& work, int lines) {
    const QString archive = work + QString("/file_view_%1.pbf").arg(lines);
    if (QFile::exists(archive))
        return archive;
    const QString project = work + QString("/file_view_%1").arg(lines);
    QDir(project).removeRecursively();
    QDir().mkpath(project);
    std::printf("making the corpus: two versions of a %d-line file...\n", lines);
    // A fixed seed makes the corpus repeatable: mt19937 yields the same numbers on every platform.
    std::mt19937 rng(2026);
    std::vector<QByteArray> text;
    for (int i = 0; i < lines; ++i)
        text.push_back(Line(rng, i));
    // Captures text by reference, so the second call writes the changed lines. The QFile closes
    // when the lambda returns, which puts all the data in the file before Backup runs.
    auto write = [&] {
        QFile file(project + "/big.cpp");
        file.open(QIODevice::WriteOnly);
        for (const QByteArray& line : text)
            file.write(line + "\n");
    };
    TPBF pbf(archive.toStdString() + ".part");
    pbf.CreateNew("Large", "", project.toStdString() + "/", "", "", true, kCompressionZlib);
    pbf.Open();
    write();
    pbf.Backup({}, "first", true);
    // For 100,000 lines this makes 1,000 replacements at random places. The same place can be
    // drawn twice, so 1,000 is the upper limit of changed lines, not the exact count. Below 100
    // lines nothing is replaced.
    for (int k = 0; k < lines / 100; ++k)
        text[rng() % text.size()] = Line(rng, -k);
    write();
    pbf.Backup({}, "second", true);
    pbf.Close();
    QFile::rename(archive + ".part", archive);
    return archive;
}

// Paints at once instead of waiting for the event loop, then handles the events still queued, so
// that the work they cause falls within the measured time.
void Paint(QWidget& widget) {
    widget.repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s WORK_FOLDER [--lines N] [--runs R]\n", argv[0]);
        return 2;
    }
    int lines = 100000, runs = 5;
    // Options are read in pairs of name and value. A name at the very end without a value is
    // ignored, and so is an unknown pair.
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--lines")
            lines = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
    }
    QDir().mkpath(args[1]);
    const QString archive = MakeArchive(QDir(args[1]).absolutePath(), lines);

    std::vector<double> open, openCpu, compare, compareCpu;
    int marked = 0;
    for (int run = 0; run < runs; ++run) {
        TPBF pbf(archive.toStdString());
        // The archive is opened before the timer starts, so the figures cover the viewer alone.
        pbf.Open(true);
        QElapsedTimer timer;
        timer.start();
        double cpu = ProcessCpuMs();
        TfrmVKFileView viewer(nullptr, pbf, "big.cpp", 1);
        viewer.show();
        Paint(viewer);
        open.push_back(timer.nsecsElapsed() / 1e6);
        openCpu.push_back(ProcessCpuMs() - cpu);
        // The editor counts the empty line after the last line break too, so a full view of
        // 100,000 lines reports 100,001. That is why only a smaller number is an error.
        if (viewer.sciView->lines() < lines) {
            std::fprintf(stderr, "the view holds %d lines, not %d\n", viewer.sciView->lines(), lines);
            return 1;
        }

        // The comparison needs both versions selected. Selecting and repainting happen before the
        // timer restarts, so their cost stays out of the compare figure.
        viewer.lvFileList->topLevelItem(0)->setSelected(true);
        viewer.lvFileList->topLevelItem(1)->setSelected(true);
        Paint(viewer);
        timer.restart();
        cpu = ProcessCpuMs();
        viewer.sbCompare->click();
        Paint(viewer);
        compare.push_back(timer.nsecsElapsed() / 1e6);
        compareCpu.push_back(ProcessCpuMs() - cpu);
        // Overwritten in each run; the report prints the count of the last one.
        marked = static_cast<int>(std::count_if(viewer.FLineMarks.begin(), viewer.FLineMarks.end(),
                                                [](TLineMark m) { return m != lmCommon; }));
    }
    std::printf("file of %d lines, %d runs (median / slowest, wall; CPU of the program):\n", lines, runs);
    std::printf("  viewer open with highlighter %8.1f ms / %8.1f ms   CPU %.1f ms\n", Median(open),
                *std::max_element(open.begin(), open.end()), Median(openCpu));
    std::printf("  compare and show %6d marks %8.1f ms / %8.1f ms   CPU %.1f ms\n", marked, Median(compare),
                *std::max_element(compare.begin(), compare.end()), Median(compareCpu));
    // Both medians must be below the limit: 800 ms to open and 1,200 ms to compare gives "NOT
    // met". The slowest runs do not count here, and the exit code stays 0 either way.
    std::printf("limit 1000 ms: %s\n", Median(open) < 1000 && Median(compare) < 1000 ? "met" : "NOT met");
    return 0;
}
