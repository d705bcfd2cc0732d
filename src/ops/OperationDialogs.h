// The dialogs around the copy, move and delete engine: Overwrite (5880), Invalid Name (5890),
// Confirm (5100) and Create Directory (5500). Each runs modally over the main window on the
// GUI thread; workers reach them through their job's question.
#pragma once
#include "ops/Walker.h"
#include "platform/NationalSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace ui {
struct ItemRecord;
}

namespace ops {

inline constexpr int DLG_CONFIRM = 5100;
inline constexpr int DLG_CREATE_DIRECTORY = 5500;
inline constexpr int DLG_OVERWRITE = 5880;
inline constexpr int DLG_INVALID_NAME = 5890;

// What every operation dialog does before it shows, once its form is set up: ids as names,
// the setup's font, centred over the main window.
void PrepareOperationDialog(QDialog& dialog, int id);

// What the Overwrite dialog shows of each file beside its path, so that the two can be told
// apart before one replaces the other.
struct FileFacts {
    bool known = false;
    uint64_t size = 0;
    int64_t mtimeSeconds = 0;
};
// Any thread (it may wait on the file system): the facts of `path`, a link not followed;
// unknown when it cannot be read.
FileFacts ReadFileFacts(const std::string& path);
// "1,234 bytes   12/22/26  03:16:32", the date and time as the details view shows them;
// empty when unknown.
std::string FileFactsText(const FileFacts& facts, const platform::NationalSettings& national);

// `target` is shown in "New " and comes back as the user left it. OverWrite becomes
// OverWriteAll only with the box checked and "New " unchanged. The facts show under the paths.
OverwriteAnswer RunOverwriteDialog(QWidget* owner, const std::string& existing, std::string& target,
                                   const FileFacts& existingFacts = {}, const FileFacts& targetFacts = {});

// False for Cancel; `target` as edited.
bool RunInvalidNameDialog(QWidget* owner, const std::string& existing, std::string& target);

// The items about to be deleted, all selected; the user may deselect some and check Force
// Delete. `chain` comes back narrowed to the items still selected (possibly none).
struct ConfirmResult {
    bool confirmed = false;
    bool forceDelete = false;
    std::vector<ui::ItemRecord*> chain;
};
ConfirmResult RunConfirmDialog(QWidget* owner, const std::vector<ui::ItemRecord*>& chain);

// The name typed for a new directory inside `parent` (shown in 5402); empty for Cancel.
std::string RunCreateDirectoryDialog(QWidget* owner, const std::string& parent);

}  // namespace ops
