// The program's stock icons: from the icon theme, else drawn by the program. Loaded once.
#pragma once
#include <QIcon>

namespace ui {

struct StockIcons {
    QIcon FolderIcon;
    QIcon UpDirIcon;
    QIcon DefaultFileIcon;
    QIcon FixedDriveIcon;
    QIcon RemovableDriveIcon;
    QIcon RemoteDriveIcon;
    QIcon CdRomDriveIcon;
    // A drag's fourth picture, for all items past the third (always drawn: no theme has one).
    QIcon MoreItemsIcon;

    // First call on the GUI thread.
    static const StockIcons& get();
    // The drive icon for a drive kind (1 fixed, 3 removable, 4 remote, 5 CD-ROM).
    static const QIcon& driveIcon(uint16_t driveKind);
};

}  // namespace ui
