// Exporting the selected project's version history as an HTML page.
#include "app/main.h"

namespace vk {

void TfrmVKMain::aExportHistoryExecute() {
    DialogAvailable(false);
}

} // namespace vk
