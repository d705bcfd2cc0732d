// The user profile: INI files, application = section, key = key. The combined view reads the
// user file first, then each system file; writes go to the user file only.
//
// Values are byte strings. In the file, backslash, control bytes, bytes that are not UTF-8 and
// blanks at either end of a value are written as escapes (\\, \n, \r, \t, \xHH), so every value
// reads back byte for byte. Lines that are not a section, an entry or a comment are skipped.
#pragma once
#include "platform/Result.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

class Profile {
public:
    // systemFiles in order of importance; missing files are simply empty.
    Profile(std::string userFile, std::vector<std::string> systemFiles = {});

    // $XDG_CONFIG_HOME/vandrel/profile.ini over $XDG_CONFIG_DIRS/vandrel/profile.ini,
    // with the environment as it is now.
    static Profile user();

    std::optional<std::string> queryString(const std::string& app, const std::string& key) const;
    // The leading decimal integer of the value; the default when the key is missing or the
    // value does not start with a number.
    int queryInt(const std::string& app, const std::string& key, int defaultValue) const;

    // Creates the user file and its directory when needed and replaces the file atomically.
    // On failure the old file is untouched. An empty key is refused with EINVAL.
    Result<void> writeString(const std::string& app, const std::string& key, const std::string& value);
    // Removes the key from the user file (a system value then shows through).
    Result<void> removeKey(const std::string& app, const std::string& key);

    const std::string& userFile() const { return userFile_; }
    const std::vector<std::string>& systemFiles() const { return systemFiles_; }

private:
    std::string userFile_;
    std::vector<std::string> systemFiles_;
};

// The escape form used in the file, exposed for the tests and the file's other readers.
std::string EscapeProfileText(const std::string& bytes);
std::string UnescapeProfileText(const std::string& text);

}  // namespace platform
