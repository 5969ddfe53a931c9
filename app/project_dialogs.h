#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vk {

class TEffectiveList;
class TPBF;

// The modal dialogs that project commands open. Each is created for one use, given what it
// needs, shown and released by the function. An empty function means the dialog is not part
// of this build: the command then says so and does nothing.
struct TProjectDialogs {
    std::function<void(QWidget* owner, TPBF& pbf)> Backup;
    std::function<void(QWidget* owner, TPBF& pbf)> ToDoList;
    // True when the dialog ended with OK (the properties were saved in the archive).
    std::function<bool(QWidget* owner, TPBF& pbf)> Properties;
    // The archive file the dialog created, empty when cancelled. It never replaces a file for
    // which `isAttached` answers true.
    std::function<QString(QWidget* owner, const std::function<bool(const std::string&)>& isAttached)> NewProject;
    // `opened`: the list of the restore point opened last in this archive, kept by the caller; used
    // when it is the list of `pointIndex`, otherwise replaced by the one the dialog reads.
    std::function<void(QWidget* owner, TPBF& pbf, int pointIndex, std::shared_ptr<const TEffectiveList>& opened)>
        Restore;
    // True when the settings dialog ended with OK (it has updated Settings).
    std::function<bool(QWidget* owner)> Options;
};

// The dialogs this build has.
TProjectDialogs DefaultProjectDialogs();

} // namespace vk
