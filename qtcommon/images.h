#pragma once

// Shared by the main window (app/) and the dialogs (dialogs/), below both.

#include <QIcon>

namespace vk {

// The pictures of the main window's commands and tree nodes, drawn in code so the program needs
// no image files.
enum class TMainImage {
    Disk,
    Hazard,
    RedTick,
    Power,
    FolderOpen,
    RedCross,
    Play,
    ClipboardTick,
    BlankPage,
    List,
    HelpCircle,
    FolderClosed,
    GreenPlus,
    Rename,
    ArrowUpLeft,
    Tools,
    Globe,
    HelpPage,
    Scroll,
    DriveConnected,
    DriveCross,
    ArrowDown,
    Pencils,
    ArrowUp,
    Scissors,
};

QIcon MainImage(TMainImage image);
// The program's own icon (a disk with a green arrow).
QIcon ApplicationIcon();

} // namespace vk
