// The file, disk, archive and exit messages by code, and the fixed messages shown directly.
#pragma once
#include "ui/MessageBox.h"

#include <optional>
#include <string>

class QWidget;

namespace shell {

// Message codes of the program's own; the others are passed-through return codes.
constexpr int MSG_NOT_FOUND = 2;
constexpr int MSG_PATH_NOT_FOUND = 3;
constexpr int MSG_ACCESS_DENIED = 5;
constexpr int MSG_CURRENT_DIRECTORY = 16;
constexpr int MSG_NOT_READY = 21;
constexpr int MSG_NOT_DOS_DISK = 26;
constexpr int MSG_NAME_EXISTS = 80;  // a rename or clone onto a name that is taken
constexpr int MSG_DISK_CHANGE = 107;
constexpr int MSG_DISK_FULL = 112;
constexpr int MSG_INVALID_EXECUTABLE = 191;
constexpr int MSG_DELETE_FAILED = 6002;
constexpr int MSG_RENAME_FAILED = 6003;
constexpr int MSG_CREATE_DIRECTORY_FAILED = 6004;
constexpr int MSG_DISK_FULL_OK = 6005;
constexpr int MSG_IO_ERROR = 6006;
constexpr int MSG_INSERT_DISKETTE_RETRY = 6008;
constexpr int MSG_IO_ERROR_CONFIRM = 6009;
constexpr int MSG_CONFIRM_DELETE_TREE = 6010;
constexpr int MSG_ARCHIVER_COMMAND = 6011;
constexpr int MSG_ARCHIVER_TEXT = 6012;
constexpr int MSG_ARCHIVER_FILE = 6013;
constexpr int MSG_DRIVE_IO_ERROR = 6014;
constexpr int MSG_DRIVE_NOT_ANSWERING = 6015;
// A file system mounted inside a tree being deleted or moved: it stays where it is.
constexpr int MSG_MOUNT_POINT = 6016;
// A file written to while it was copied: the copy is kept only when the user says so.
constexpr int MSG_CHANGED_WHILE_COPIED = 6017;
// The question of Exit (its help panel is 6808; 2002 is the Exit command).
constexpr int MSG_EXIT = 6018;

// The abbreviation maximum of paths in the texts: a path of 32 or more characters is shortened
// to 31.
constexpr size_t kMessagePathMaximum = 32;

struct OperationMessage {
    std::string text;  // bytes: the path parts are the caller's, not recoded
    std::string title;
    ui::MessageBox::Buttons buttons = ui::MessageBox::Buttons::Ok;
    ui::MessageBox::Icon icon = ui::MessageBox::Icon::None;
    int helpId = 0;
};

// The message of `code`, or nothing for a code not in the table. `pathOrText` is abbreviated
// except for 6011 and 6012; `number` is the return code shown after "RC = "; code 6011 names
// `archiverProgram`. The system's "\n\r" line breaks are "\n" here.
std::optional<OperationMessage> BuildOperationMessage(int code,
                                                      const std::optional<std::string>& pathOrText,
                                                      long number,
                                                      const std::string& archiverProgram = {});

// `path` broken into lines of at most `width` bytes, after a '/' where one is near, never inside
// a character's UTF-8 bytes: a question names its directory in full.
std::string WrapPath(const std::string& path, size_t width);

// Shows the message of `code` and returns the button pressed (vdl::MBID_*), or 0 without
// showing anything for an unknown code. Callable from worker threads.
int ShowOperationMessage(QWidget* owner, int code, std::optional<std::string> pathOrText,
                         long number, const std::string& archiverProgram = {});

// Shows a built message (its text decoded as file names are) and returns the button pressed.
int ShowMessage(QWidget* owner, const OperationMessage& message);

// What to say of a drive that did not answer or has no medium: a removable or optical drive
// asks for its medium (21); any other (a fixed disk, a network mount) does not answer (6015).
int NotReadyCode(int driveKind);
// That message for the drive at `mountPoint`, or for the drive holding `path` as the mount
// table's text tells (which never asks the file system, so it cannot block on a dead one).
OperationMessage NotReadyMessage(const std::string& mountPoint, int driveKind);
OperationMessage NotReadyMessage(const std::string& path);

// Shows `message` after the event being handled (a delivery of the service thread, which then
// goes on while the box is open). GUI thread; nothing when `owner` goes first.
void PostOperationMessage(QWidget* owner, OperationMessage message);

struct DirectMessage {
    const char* text;
    const char* title;
    ui::MessageBox::Buttons buttons;
    ui::MessageBox::Icon icon;
};

namespace msg {
using B = ui::MessageBox::Buttons;
using I = ui::MessageBox::Icon;
inline constexpr DirectMessage NoSelection{"No item(s) in current window are selected.", "Vandrel",
                                           B::Ok, I::Warning};
inline constexpr DirectMessage NoDriveSelected{"No drive selected.", "Vandrel", B::Cancel, I::None};
inline constexpr DirectMessage NoObjectSelected{"No object(s) selected.", "Vandrel", B::Cancel,
                                                I::None};
inline constexpr DirectMessage ObjectExists{"Object already exists, no action taken.", "Vandrel",
                                            B::Ok, I::Warning};
inline constexpr DirectMessage ObjectDataError{"Error setting object data.", "Vandrel", B::Cancel,
                                               I::Error};
inline constexpr DirectMessage ChangeDateTime{
    "About to change the DATE and/or TIME for ALL selected objects.", "Vandrel - Change Attributes",
    B::OkCancel, I::Warning};
inline constexpr DirectMessage QuickFormatComplete{"Quick Format Complete!",
                                                   "Vandrel - Quick Format", B::Ok, I::Information};
inline constexpr DirectMessage StopAndExit{"A request is still running. Do you want to STOP it and EXIT Vandrel now?",
                                           "Vandrel - EXIT", B::YesNo, I::Question};
inline constexpr DirectMessage HelpNotAvailable{"Help Not Available",
                                                "Vandrel - Help Creation Error", B::Ok, I::None};
inline constexpr DirectMessage HelpTerminated{"Help Terminated Due to Error",
                                              "Vandrel - Help Creation Error", B::Ok, I::None};
}  // namespace msg

// Shows one of the fixed messages above; returns the button pressed.
int ShowDirectMessage(QWidget* owner, const DirectMessage& message);

}  // namespace shell
