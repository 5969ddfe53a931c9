// Exporting the selected project's version history as an HTML page.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "archive/history_page.h"
#include "archive/pbf.h"
#include "qtcommon/file_dialogs.h"

namespace vk {

void TMainWindow::aExportHistoryExecute() {
    RunProjectCommand([this](const TPBF& pbf) {
        const QString fileName = TFileDialog::GetSaveFileName(
            this, "Export history", QString::fromStdString(HistoryFileName(pbf)), "HTML files (*.htm *.html)", "htm");
        if (fileName.isEmpty())
            return false;
        ExportHistory(pbf, fileName.toStdString());
        return true;
    });
}

} // namespace vk
