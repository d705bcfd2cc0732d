/*
 * Checks the text, title, buttons, icon and help number that BuildOperationMessage yields for a
 * numeric operation code, and the way such a message reaches a message box. The tests before the
 * last work on returned values: a code, an optional path, a return code and at times a command
 * name go in, and an optional message comes out. NotReadyMessage is tested beside it and picks its
 * text by the kind of drive. The last test goes through the Show functions while a
 * ScopedMessageBoxResponder answers the boxes and records what was asked.
 */
#include "resources/VDL.h"
#include "shell/OperationMessages.h"
#include "core/TextHelpers.h"
#include "platform/DriveKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using shell::BuildOperationMessage;
using B = ui::MessageBox::Buttons;
using I = ui::MessageBox::Icon;

// Pins the wording and look of the message for each listed code. Codes that share a text can still
// differ in what they offer: 21 and 6008 both ask for a diskette, but only 6008 has a Retry
// button, and 112 asks whether to continue where 6005 just reports with OK.
TEST(OperationMessagesTest, EveryRowOfTheTable)
{
    struct Row {
        int code;
        std::string text;
        std::string title;
        B buttons;
        I icon;
        int helpId;
    };
    // Short enough to be shown unabbreviated, so the expected texts can spell the path out.
    const std::string p = "/tmp/x";
    // Texts ending in "RC = n" repeat the row's own code, because the loop passes that code as the
    // return code too. The command name "zip" goes to every call but shows up only in the text of
    // 6011.
    const Row rows[] = {
        {2, "Cannot find file or directory: /tmp/x", "Vandrel - Find Error", B::Cancel, I::Error, 6800},
        {3, "/tmp/x could not be found or opened. Do you wish to create the directory ?",
         "Vandrel - Find Error", B::YesNo, I::Error, 6805},
        {5, "/tmp/x already exists, do you want to overwrite the existing file?",
         "Vandrel - File Error", B::YesNo, I::Question, 6806},
        {16, "/tmp/x is the CURRENT directory and could not be DELETED.  RC = 16",
         "Vandrel - File Error", B::OkCancel, I::Error, 6804},
        {21, "Please insert diskette in drive.", "Vandrel - Access Error", B::Cancel, I::Warning, 0},
        {26, "Disk not formatted or incorrect format", "Vandrel - ERROR", B::Cancel, I::Error, 0},
        {107,
         "Please make sure that the diskette is properly inserted, and that the drive door is locked.",
         "Vandrel - Access Error", B::Cancel, I::Warning, 0},
        {112, "Disk is either FULL or WRITE protected, file /tmp/x not processed. Do you want to continue?",
         "Vandrel - File Error", B::YesNo, I::Question, 6801},
        {191, "/tmp/x is an invalid executable file.", "Vandrel - Execute Error", B::Cancel, I::Error,
         6802},
        {6018, "Do want to EXIT Vandrel now?", "Vandrel - EXIT", B::YesNo, I::Question, 6808},
        {6002, "/tmp/x could not be DELETED.  RC = 6002", "Vandrel - File Error", B::OkCancel, I::Error,
         6804},
        {6003, "/tmp/x could not be RENAMED.", "Vandrel - File Error", B::Cancel, I::Error, 6803},
        {6004, "Error creating directory /tmp/x.  RC = 6004", "Vandrel - Directory Error", B::Cancel,
         I::Error, 6807},
        {6005, "Disk is either FULL or WRITE protected, file /tmp/x not processed.",
         "Vandrel - File Error", B::Ok, I::Error, 6801},
        {6006, "I/O error during file operation on /tmp/x.  RC = 6006", "Vandrel - File Error",
         B::Cancel, I::Error, 6800},
        {6008, "Please insert diskette in drive.", "Vandrel - Access Error", B::RetryCancel,
         I::Warning, 0},
        {6009, "I/O error during file operation on \n/tmp/x.  RC = 6009", "Vandrel - File Error",
         B::OkCancel, I::Error, 6800},
        {6010, "Do you want to delete the sub-directory and contents of:\n/tmp/x", "Vandrel - Confirm",
         B::YesYesToAllNoCancel, I::Question, 0},
        {6011, "Error processing command - zip", "Vandrel - Archive", B::Cancel, I::Error, 0},
        {6012, "/tmp/x", "Vandrel - Archive", B::Cancel, I::Error, 0},
        {6013, "Error processing file - /tmp/x", "Vandrel - Archive", B::Cancel, I::Error, 0},
        {6014, "I/O error during operation on drive /tmp/x .  RC = 6014", "Vandrel - File Error",
         B::Cancel, I::Error, 0},
        {6015, "The drive /tmp/x does not answer.", "Vandrel - Access Error", B::Cancel, I::Warning, 0},
        {6016, "/tmp/x is a MOUNT POINT of another file system and was left in place with what it holds.",
         "Vandrel - File Error", B::OkCancel, I::Warning, 6804},
        {6017, "/tmp/x changed while it was copied. Keep the copy?", "Vandrel - File Error", B::YesNo,
         I::Question, 6800},
    };
    for (const Row& row : rows) {
        // The expectations below do not say which row they belong to, so the trace adds the code
        // to a failure.
        SCOPED_TRACE(row.code);
        // The code doubles as the return code so that a swapped number shows.
        const auto message = BuildOperationMessage(row.code, p, row.code, "zip");
        // Must be an ASSERT: the lines below dereference the optional. A code without a message
        // therefore ends the test, and the rows after it are not checked.
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->text, row.text);
        EXPECT_EQ(message->title, row.title);
        EXPECT_EQ(message->buttons, row.buttons);
        EXPECT_EQ(message->icon, row.icon);
        EXPECT_EQ(message->helpId, row.helpId);
    }
}

// Long paths are shortened inside a sentence, while the text of 6012 is the caller's string itself
// and must come through uncut.
TEST(OperationMessagesTest, PathsAreAbbreviatedExceptForTheArchiverTexts)
{
    // 53 characters, well over the width of 32 used below, so shortening has to take place.
    const std::string longPath = "/home/user/some/deeply/nested/directory/file-name.txt";
    const std::string shortened = core::AbbreviatePath(longPath, 32);
    // Fixes the helper's result first. Otherwise a path left at full length by both the helper and
    // the message would still compare equal below.
    ASSERT_EQ(shortened, "/.../file-name.txt");
    EXPECT_EQ(BuildOperationMessage(6006, longPath, 5)->text,
              "I/O error during file operation on " + shortened + ".  RC = 5");
    EXPECT_EQ(BuildOperationMessage(6002, longPath, 5)->text, shortened + " could not be DELETED.  RC = 5");

    // Far longer than the abbreviation width, and without a slash at which it could be shortened.
    const std::string longText(300, 'e');
    EXPECT_EQ(BuildOperationMessage(6012, longText, 0)->text, longText);
    // 6011 takes its text from the command name; the long string passed as the path does not
    // appear at all.
    EXPECT_EQ(BuildOperationMessage(6011, longText, 0, "unzip")->text, "Error processing command - unzip");

    // One character less than the width of 32 given to AbbreviatePath above; it has to appear
    // whole.
    const std::string exactly31(31, 'x');
    EXPECT_EQ(BuildOperationMessage(6013, exactly31, 0)->text, "Error processing file - " + exactly31);
}

// The sub-directory question names its directory in full, wrapped: "/.../many" could be any
// directory called "many".
TEST(OperationMessagesTest, TheSubDirectoryQuestionShowsTheWholePathWrapped)
{
    // Holds a space and the name "many" twice, so a shortened or altered path would differ from
    // the original.
    const std::string deep = "/home/user/My Projects/copy1/many/and/a/few/more/levels/down/here/many";
    const std::string text = BuildOperationMessage(6010, deep, 0)->text;
    const std::string head = "Do you want to delete the sub-directory and contents of:\n";
    // Stops here on a wrong start, since substr throws when its position lies beyond the end of a
    // text shorter than the head.
    ASSERT_EQ(text.substr(0, head.size()), head);
    std::string shown = text.substr(head.size());
    // The head's own newline is already cut off, so those removed here come from wrapping. What
    // remains must equal the path: wrapping may add line breaks but must not drop or replace a
    // character.
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, deep);

    struct Case {
        std::string path;
        size_t width;
        std::string wrapped;
    };
    const std::string e = "\xc3\xa9";  // two bytes, never cut apart
    // A line breaks after the last slash that fits: with width 12, "/aaaa/bbbb/" takes 11 and
    // "cccc/dddd" moves down. A name too long for a line is cut at the width, so 26 characters at
    // width 10 give lines of 10, 10 and 6. The width counts bytes: at width 4 the slash and one
    // two-byte letter take 3, a second letter would make 5, so it starts the next line.
    for (const Case& c : std::vector<Case>{
             {"/short", 20, "/short"},
             {"/aaaa/bbbb/cccc/dddd", 12, "/aaaa/bbbb/\ncccc/dddd"},
             {"/" + std::string(25, 'x'), 10, "/xxxxxxxxx\nxxxxxxxxxx\nxxxxxx"},
             {"/" + e + e + e + e + e, 4, "/" + e + "\n" + e + e + "\n" + e + e},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shell::WrapPath(c.path, c.width), c.wrapped);
    }
}

// Covers the edges of the arguments: a drive in place of a path, no path, a negative return code,
// and codes that have no message.
TEST(OperationMessagesTest, DriveErrorAndMissingArguments)
{
    // The number after "RC =" is the return code 21, not the operation code 6014, which the table
    // test cannot tell apart because it passes the same value for both.
    EXPECT_EQ(BuildOperationMessage(6014, std::string("A:"), 21)->text,
              "I/O error during operation on drive A: .  RC = 21");
    // A missing path leaves its place in the sentence empty; the message is still built. For 6012,
    // whose text is nothing but that argument, the result is an empty text.
    EXPECT_EQ(BuildOperationMessage(2, std::nullopt, 0)->text, "Cannot find file or directory: ");
    EXPECT_EQ(BuildOperationMessage(6012, std::nullopt, 0)->text, "");
    EXPECT_EQ(BuildOperationMessage(6004, std::string("/x"), -1)->text,
              "Error creating directory /x.  RC = -1");
    // Several of these sit right beside known codes, such as 4 between 3 and 5 or 6007 between
    // 6006 and 6008, so a lookup by range or nearest code would be noticed.
    for (int unknown : {0, 1, 4, 6001, 6007, 6099, -2})
        EXPECT_FALSE(BuildOperationMessage(unknown, std::string("/x"), 0).has_value()) << unknown;
}

// A message says what happened: a socket or device is a kind of file the copy leaves out, and
// only a drive with a medium to change is asked for a diskette.
TEST(OperationMessagesTest, RefusedFileKindsAndDrivesThatDoNotAnswerAreSaidSo)
{
    // For 6009 the return code also chooses the text: 50 gives the sentence about sockets and
    // devices, while 31 keeps the general I/O error.
    EXPECT_EQ(BuildOperationMessage(6009, std::string("/tmp/x.sock"), 50)->text,
              "/tmp/x.sock is a socket or a device, and files of that kind are not copied.  RC = 50");
    EXPECT_EQ(BuildOperationMessage(6009, std::string("/tmp/x"), 31)->text,
              "I/O error during file operation on \n/tmp/x.  RC = 31");

    // Two groups: the first three kinds name the drive's path, the last two ask for a diskette and
    // leave the path out.
    const struct {
        int kind;
        std::string text;
    } drives[] = {
        {platform::DRIVE_FIXED, "The drive /mnt/disk does not answer."},
        {platform::DRIVE_REMOTE, "The drive /mnt/disk does not answer."},
        {platform::DRIVE_NONE, "The drive /mnt/disk does not answer."},
        {platform::DRIVE_REMOVABLE, "Please insert diskette in drive."},
        {platform::DRIVE_CDROM, "Please insert diskette in drive."},
    };
    for (const auto& d : drives) {
        SCOPED_TRACE(d.kind);
        const shell::OperationMessage message = shell::NotReadyMessage("/mnt/disk", d.kind);
        EXPECT_EQ(message.text, d.text);
        EXPECT_EQ(message.title, "Vandrel - Access Error");
        EXPECT_EQ(message.buttons, B::Cancel);
    }
    // A path is told by the drive that holds it: "/" is no removable drive.
    EXPECT_EQ(shell::NotReadyMessage("/").text, "The drive / does not answer.");
}

// Follows a message to the box and the answer back to the caller. A code without a message must
// open no box and return 0.
TEST(OperationMessagesTest, ShowPassesTheMessageAndReturnsTheAnswer)
{
    // Answers every box with Retry while it is in scope. 6010 and NoSelection offer no Retry
    // button, so getting that id back from them shows that the answer is handed on unchanged.
    ui::ScopedMessageBoxResponder responder(vdl::MBID_RETRY);
    EXPECT_EQ(shell::ShowOperationMessage(nullptr, 9999, std::string("/x"), 0), 0);
    EXPECT_EQ(responder.count(), 0u);

    EXPECT_EQ(shell::ShowOperationMessage(nullptr, 6008, std::nullopt, 0), vdl::MBID_RETRY);
    EXPECT_EQ(shell::ShowOperationMessage(nullptr, 6010, std::string("/tmp/\xc3\xa9t\xc3\xa9"), 0),
              vdl::MBID_RETRY);
    const auto requests = responder.requests();
    // Two and not three: the call with 9999 left no request. The ASSERT also guards the indexing
    // below.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Vandrel - Access Error");
    EXPECT_EQ(requests[0].buttons, B::RetryCancel);
    // The path went in as UTF-8 bytes, and each two-byte sequence must arrive as one letter rather
    // than as two characters.
    EXPECT_EQ(requests[1].text, QString::fromUtf8("Do you want to delete the sub-directory and contents of:\n/tmp/été"));
    EXPECT_EQ(requests[1].icon, I::Question);

    // Shows a ready-made message without a code lookup; the responder records it in the same list,
    // so it is the last entry.
    EXPECT_EQ(shell::ShowDirectMessage(nullptr, shell::msg::NoSelection), vdl::MBID_RETRY);
    const auto last = responder.requests().back();
    EXPECT_EQ(last.text, "No item(s) in current window are selected.");
    EXPECT_EQ(last.title, "Vandrel");
    EXPECT_EQ(last.buttons, B::Ok);
    EXPECT_EQ(last.icon, I::Warning);
    EXPECT_EQ(last.helpId, 0);
}
