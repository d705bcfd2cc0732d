// The kinds of the program's windows, as the window records and the command table name them.
#pragma once

namespace vdl {

enum WindowKind : int {
    WK_NONE = 0,
    WK_ARCHIVE = 10,
    WK_FIND = 20,
    WK_TREE = 30,
    WK_FILE = 40,
    WK_DELETED = 50,
    WK_VIEWER = 60,
    WK_EAS = 70,
};

}  // namespace vdl
