// What a save of VDL.VDL tells the user.
#include "shell/SaveMessages.h"

#include <cerrno>
#include <gtest/gtest.h>

using platform::Error;
using platform::ErrnoContext;

// Both "not found" errors share one text without path or return code. Other errors give the
// system's reason, then the path and a translated code on a second line: EACCES becomes 5 and
// EROFS becomes 19.
TEST(SaveMessages, FailedSaveNamesItsCause)
{
    struct Case {
        int err;
        ErrnoContext context;
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {ENOENT, ErrnoContext::Path, "Path not found. VDL.VDL file not saved.", "Vandrel - Path Error"},
        {ENOTDIR, ErrnoContext::Path, "Path not found. VDL.VDL file not saved.", "Vandrel - Path Error"},
        {EACCES, ErrnoContext::Path, "Permission denied. VDL.VDL file not saved.\n/home/ann/VDL.VDL  RC = 5",
         "Vandrel - File Error"},
        {EROFS, ErrnoContext::File, "Read-only file system. VDL.VDL file not saved.\n/home/ann/VDL.VDL  RC = 19",
         "Vandrel - File Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const shell::OperationMessage m = shell::DataFileNotSavedMessage(Error::FromErrno(c.err, "/home/ann/VDL.VDL", c.context));
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.title, c.title);
    }
}

TEST(SaveMessages, UnstoredValuesAreListedByKind)
{
    // With nothing to report there is no message at all, so a caller can test the result itself.
    EXPECT_FALSE(shell::UnstoredValuesMessage({}));
    // The part before the dot selects the label and the part after ": " is the value shown, so
    // "FILTERRECORD.Text: *.c" becomes "Filter pattern *.c". A bare name is listed as a setting.
    const auto m = shell::UnstoredValuesMessage(
        {"DefaultMask", "FASTPATHRECORD.Text: /srv", "MACRORECORD.Description: Build all", "FILTERRECORD.Text: *.c",
         "window block.FilterPattern: /tmp"});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text,
              "These values are too long for VDL.VDL and were not saved:\nSetting DefaultMask\nFastpath entry /srv\n"
              "Macro Build all\nFilter pattern *.c\nWindow /tmp");
}
