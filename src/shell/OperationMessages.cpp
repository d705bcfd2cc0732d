/*
 * Turns a numeric message code, a path and a return code into a complete message box: text, title,
 * buttons, icon and help id. BuildOperationMessage holds the table and opens no window;
 * ShowOperationMessage and ShowMessage display its result and hand back the button pressed.
 * NotReadyMessage picks a code for a drive through NotReadyCode and reuses the table.
 * PostOperationMessage queues a built message on its owner, while ShowDirectMessage bypasses the
 * table for fixed texts.
 */
#include "shell/OperationMessages.h"
#include "ui/WindowText.h"

#include "core/TextHelpers.h"
#include "platform/Drives.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"

#include <QFile>
#include <QPointer>
#include <QWidget>
#include <QString>

namespace shell {
namespace {

using B = ui::MessageBox::Buttons;
using I = ui::MessageBox::Icon;

const char* const kFindError = "Vandrel - Find Error";
const char* const kFileError = "Vandrel - File Error";
const char* const kAccessError = "Vandrel - Access Error";
const char* const kArchive = "Vandrel - Archive";
const char* const kInsertDiskette = "Please insert diskette in drive.";
// Brings its own full stop, so a text that appends it must not end the sentence itself.
const char* const kRc = ".  RC = ";
constexpr size_t kQuestionLineWidth = 60;

}  // namespace

// Cuts one line off the front per pass. A path of 130 bytes with slashes at 45 and 100 and width
// 60 gives bytes 0 to 45, 46 to 100 and 101 to 129. The result is for display: with its added line
// breaks it no longer names the file.
std::string WrapPath(const std::string& path, size_t width)
{
    std::string wrapped;
    size_t start = 0;
    while (path.size() - start > width) {
        size_t end = start + width;
        const size_t slash = path.rfind('/', end - 1);
        // A slash in the first half would leave a stubby line, so with width 60 and start 0 index
        // 30 counts and 29 does not. Without a usable slash the cut backs off UTF-8 continuation
        // bytes, but keeps at least one byte so that the loop advances.
        if (slash != std::string::npos && slash >= start + width / 2) {
            end = slash + 1;
        } else {
            while (end > start + 1 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
        }
        wrapped.append(path, start, end - start);
        wrapped += '\n';
        start = end;
    }
    return wrapped.append(path, start, std::string::npos);
}

std::optional<OperationMessage> BuildOperationMessage(int code,
                                                      const std::optional<std::string>& pathOrText,
                                                      long number,
                                                      const std::string& archiverProgram)
{
    // Stays empty when no path is given, and for codes 6011 and 6012, whose cases read
    // archiverProgram and pathOrText directly.
    std::string p;
    if (pathOrText && code == MSG_CONFIRM_DELETE_TREE)
        p = WrapPath(*pathOrText, kQuestionLineWidth);  // "/.../many" could be any "many"
    else if (pathOrText && code != MSG_ARCHIVER_COMMAND && code != MSG_ARCHIVER_TEXT)
        p = core::AbbreviatePath(*pathOrText, kMessagePathMaximum);
    const std::string rc = std::to_string(number);

    // The code also fixes which answers can come back: 112 asks whether to go on where 6005 only
    // reports, and 6008 adds Retry to the text of 21. Changing the buttons of a case therefore
    // changes what its callers have to handle.
    switch (code) {
    case MSG_NOT_FOUND:
        return OperationMessage{"Cannot find file or directory: " + p, kFindError, B::Cancel,
                                I::Error, 6800};
    case MSG_PATH_NOT_FOUND:
        return OperationMessage{
            p + " could not be found or opened. Do you wish to create the directory ?", kFindError,
            B::YesNo, I::Error, 6805};
    // In spite of its name this code asks a question: Yes is consent to overwrite the existing
    // file.
    case MSG_ACCESS_DENIED:
        return OperationMessage{p + " already exists, do you want to overwrite the existing file?",
                                kFileError, B::YesNo, I::Question, 6806};
    case MSG_CURRENT_DIRECTORY:
        return OperationMessage{
            p + " is the CURRENT directory and could not be DELETED.  RC = " + rc, kFileError,
            B::OkCancel, I::Error, 6804};
    case MSG_NOT_READY:
        return OperationMessage{kInsertDiskette, kAccessError, B::Cancel, I::Warning, 0};
    case MSG_NOT_DOS_DISK:
        return OperationMessage{"Disk not formatted or incorrect format", "Vandrel - ERROR",
                                B::Cancel, I::Error, 0};
    case MSG_DISK_CHANGE:
        return OperationMessage{
            "Please make sure that the diskette is properly inserted, and that the drive door is "
            "locked.",
            kAccessError, B::Cancel, I::Warning, 0};
    case MSG_DISK_FULL:
        return OperationMessage{"Disk is either FULL or WRITE protected, file " + p +
                                    " not processed. Do you want to continue?",
                                kFileError, B::YesNo, I::Question, 6801};
    case MSG_INVALID_EXECUTABLE:
        return OperationMessage{p + " is an invalid executable file.", "Vandrel - Execute Error",
                                B::Cancel, I::Error, 6802};
    case MSG_EXIT:
        return OperationMessage{"Do want to EXIT Vandrel now?", "Vandrel - EXIT", B::YesNo,
                                I::Question, 6808};
    case MSG_DELETE_FAILED:
        return OperationMessage{p + " could not be DELETED.  RC = " + rc, kFileError, B::OkCancel,
                                I::Error, 6804};
    case MSG_RENAME_FAILED:
        return OperationMessage{p + " could not be RENAMED.", kFileError, B::Cancel, I::Error, 6803};
    case MSG_CREATE_DIRECTORY_FAILED:
        return OperationMessage{"Error creating directory " + p + kRc + rc,
                                "Vandrel - Directory Error", B::Cancel, I::Error, 6807};
    case MSG_DISK_FULL_OK:
        return OperationMessage{"Disk is either FULL or WRITE protected, file " + p +
                                    " not processed.",
                                kFileError, B::Ok, I::Error, 6801};
    // Splits pathOrText rather than p, because shortening the whole path first could cut into the
    // name; only the parent directory is abbreviated.
    case MSG_NAME_EXISTS: {
        // The name whole: it is what the user typed and must change.
        const std::string whole = pathOrText.value_or(std::string());
        return OperationMessage{platform::LastComponent(whole) + " already exists in " +
                                    core::AbbreviatePath(platform::ParentDirectory(whole), kMessagePathMaximum) +
                                    ". Choose another name.",
                                kFileError, B::Ok, I::Warning, 6803};
    }
    case MSG_IO_ERROR:
        return OperationMessage{"I/O error during file operation on " + p + kRc + rc, kFileError,
                                B::Cancel, I::Error, 6800};
    case MSG_INSERT_DISKETTE_RETRY:
        return OperationMessage{kInsertDiskette, kAccessError, B::RetryCancel, I::Warning, 0};
    case MSG_IO_ERROR_CONFIRM:
        // The copy refuses sockets and devices: no I/O went wrong.
        if (number == platform::ERROR_NOT_SUPPORTED)
            return OperationMessage{p + " is a socket or a device, and files of that kind are not copied" + kRc + rc,
                                    kFileError, B::OkCancel, I::Error, 6800};
        return OperationMessage{"I/O error during file operation on \n" + p + kRc + rc, kFileError,
                                B::OkCancel, I::Error, 6800};
    case MSG_CONFIRM_DELETE_TREE:
        return OperationMessage{"Do you want to delete the sub-directory and contents of:\n" + p,
                                "Vandrel - Confirm", B::YesYesToAllNoCancel, I::Question, 0};
    case MSG_ARCHIVER_COMMAND:
        return OperationMessage{"Error processing command - " + archiverProgram, kArchive,
                                B::Cancel, I::Error, 0};
    case MSG_ARCHIVER_TEXT:
        return OperationMessage{pathOrText.value_or(std::string()), kArchive, B::Cancel, I::Error,
                                0};
    case MSG_ARCHIVER_FILE:
        return OperationMessage{"Error processing file - " + p, kArchive, B::Cancel, I::Error, 0};
    case MSG_MOUNT_POINT:
        return OperationMessage{p + " is a MOUNT POINT of another file system and was left in place with what it holds.",
                                kFileError, B::OkCancel, I::Warning, 6804};
    case MSG_DRIVE_IO_ERROR:
        return OperationMessage{"I/O error during operation on drive " + p + " " + kRc + rc,
                                kFileError, B::Cancel, I::Error, 0};
    case MSG_DRIVE_NOT_ANSWERING:
        return OperationMessage{"The drive " + p + " does not answer.", kAccessError, B::Cancel, I::Warning, 0};
    case MSG_CHANGED_WHILE_COPIED:
        return OperationMessage{p + " changed while it was copied. Keep the copy?", kFileError,
                                B::YesNo, I::Question, 6800};
    // ShowOperationMessage turns this into 0, so a new code shows nothing until it has a case
    // above.
    default:
        return std::nullopt;
    }
}

int ShowOperationMessage(QWidget* owner, int code, std::optional<std::string> pathOrText,
                         long number, const std::string& archiverProgram)
{
    const auto message = BuildOperationMessage(code, pathOrText, number, archiverProgram);
    return message ? ShowMessage(owner, *message) : 0;
}

int ShowMessage(QWidget* owner, const OperationMessage& message)
{
    // The text may hold the raw bytes of a file name, so it goes through ui::DecodedName; the
    // titles in the table are plain ASCII, which Latin-1 decodes exactly.
    return ui::MessageBox::show(owner, ui::DecodedName(message.text),
                                QString::fromLatin1(message.title), message.buttons, message.icon,
                                message.helpId);
}

int NotReadyCode(int driveKind)
{
    // DRIVE_NONE also ends in the second code, so a path on no listed drive gets the text that
    // names it and not a request for a diskette.
    return driveKind == platform::DRIVE_REMOVABLE || driveKind == platform::DRIVE_CDROM ? MSG_NOT_READY
                                                                                        : MSG_DRIVE_NOT_ANSWERING;
}

OperationMessage NotReadyMessage(const std::string& mountPoint, int driveKind)
{
    // The dereference relies on both results of NotReadyCode having a case in
    // BuildOperationMessage; a code returned there without one would leave an empty optional here.
    // Neither text shows a return code, hence the 0.
    return *BuildOperationMessage(NotReadyCode(driveKind), mountPoint, 0);
}

OperationMessage NotReadyMessage(const std::string& path)
{
    const std::vector<platform::Drive> drives = platform::ListDrives();
    // Numbers count from 1 and 0 means no match, so 3 stands for drives[2]. The number is valid
    // only for the list it was looked up in.
    const int number = platform::DriveNumberOfPathText(drives, path);
    if (number == 0) return NotReadyMessage(path, platform::DRIVE_NONE);
    const platform::Drive& drive = drives[size_t(number - 1)];
    return NotReadyMessage(drive.mountPoint, drive.kind);
}

void PostOperationMessage(QWidget* owner, OperationMessage message)
{
    // The owner is also the context of the queued call, so without one there is nowhere to queue
    // it and the message is dropped.
    if (!owner) return;
    // Tested when the call is delivered, not when it is posted, since the widget may be destroyed
    // in between. The button pressed is discarded, so this suits notices and not questions.
    QPointer<QWidget> target(owner);
    QMetaObject::invokeMethod(
        owner, [target, message = std::move(message)] { if (target) ShowMessage(target, message); },
        Qt::QueuedConnection);
}

int ShowDirectMessage(QWidget* owner, const DirectMessage& message)
{
    // These texts are fixed literals with no path in them, so they need no file name decoding. No
    // help id is passed.
    return ui::MessageBox::show(owner, QString::fromLatin1(message.text),
                                QString::fromLatin1(message.title), message.buttons, message.icon);
}

}  // namespace shell
