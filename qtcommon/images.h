#pragma once

// Shared by the main window (app/) and the dialogs (dialogs/), below both.

#include <QIcon>

namespace vk {

// The main window's image list: 26 small pictures drawn in code, so the program needs no image
// files. Indices as the commands and tree nodes use them.
enum TMainImage {
    imgDisk = 0,
    imgHazard = 1,
    imgRedTick = 2,
    imgPower = 3,
    imgFolderOpen = 4,
    imgRedCross = 5,
    imgPlay = 6,
    imgClipboardTick = 7,
    imgBlankPage = 8,
    imgList = 9,
    imgHelpCircle = 10,
    imgFolderClosed = 11,
    imgGreenPlus = 12,
    imgRename = 13,
    imgArrowUpLeft = 14,
    imgTools = 15,
    imgGlobe = 16,
    imgHelpPage = 17,
    imgSpare = 18,
    imgScroll = 19,
    imgDriveConnected = 20,
    imgDriveCross = 21,
    imgArrowDown = 22,
    imgPencils = 23,
    imgArrowUp = 24,
    imgScissors = 25,
    kMainImageCount = 26
};

QIcon MainImage(int index);
// The program's own icon (a disk with a green arrow).
QIcon ApplicationIcon();

} // namespace vk
