// Where the program keeps its data file and finds its help file.
#pragma once
#include "platform/Result.h"

#include <string>
#include <vector>

namespace platform {

class Profile;

struct DataPaths {
    std::string dataDirectory;     // ends with '/'
    std::string programDirectory;  // the data directory without its trailing '/' ("/" stays "/")
    std::string dataFilePath;      // dataDirectory + "VDL.VDL"
    std::string helpPath;          // dataDirectory + "VDL.HLP"
};

// Builds the paths from a stored data directory value. Only the directory part is kept: a value
// without a trailing '/' loses its last component ("/opt/tools" gives "/opt/"). A relative value
// is taken against the working directory now, so later changes of directory do not move it.
// An empty value gives the default data directory.
DataPaths DataPathsFromValue(const std::string& value);

// Profile application "VDL" key "Path", else $XDG_DATA_HOME/vandrel/ (created on first save).
DataPaths ResolveDataPaths(const Profile& profile);

// The default data directory, with a trailing '/'.
std::string DefaultDataDirectory();

// Directories searched for the help file: the data directory, then each $XDG_DATA_DIRS entry
// + "/vandrel/", then "share/vandrel/" in the program's directory and in its parent; each ends
// with '/', no duplicates.
std::vector<std::string> HelpSearchPath(const DataPaths& paths);

// The running program's executable (/proc/self/exe); empty when it cannot be read.
std::string ProgramPath();

// mkdir -p: ok when the directory exists afterwards.
Result<void> EnsureDirectory(const std::string& path);

}  // namespace platform
