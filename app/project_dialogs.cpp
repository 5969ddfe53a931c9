#include "app/project_dialogs.h"

#include "dialogs/backup/backup.h"
#include "dialogs/backup/restore.h"
#include "dialogs/setup/pcreate.h"
#include "dialogs/setup/settings.h"
#include "dialogs/setup/todo.h"

namespace vk {

TProjectDialogs DefaultProjectDialogs() {
    TProjectDialogs dialogs;
    dialogs.Backup = ExecBackupDialog;
    dialogs.ToDoList = ExecToDoList;
    dialogs.Properties = ExecProjectProperties;
    dialogs.NewProject = ExecNewProjectDialog;
    dialogs.Restore = ExecRestoreDialog;
    dialogs.Options = ExecSettingsDialog;
    return dialogs;
}

} // namespace vk
