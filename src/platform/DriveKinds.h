// The kinds of drive; 2 does not occur.
#pragma once

namespace platform {

inline constexpr int DRIVE_NONE = 0;  // not a drive (pseudo file system)
inline constexpr int DRIVE_FIXED = 1;
inline constexpr int DRIVE_REMOVABLE = 3;
inline constexpr int DRIVE_REMOTE = 4;
inline constexpr int DRIVE_CDROM = 5;

}  // namespace platform
