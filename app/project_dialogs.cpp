#include "app/project_dialogs.h"

namespace vk {

TProjectDialogs DefaultProjectDialogs() {
    TProjectDialogs dialogs;
    return dialogs;
}

} // namespace vk
