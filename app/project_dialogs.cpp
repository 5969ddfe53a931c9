/*
 * Binds each dialog slot of the command table to the function that runs the real dialog, so
 * commands call through std::function members that a caller may replace or leave empty.
 */
#include "app/project_dialogs.h"

#include "dialogs/backup/backup_dialog.h"
#include "dialogs/program/settings_dialog.h"
#include "dialogs/project/project_properties_dialog.h"
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/todo/todo_list_dialog.h"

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
