// The file window: one directory in a container (1052) with its counts line (1003) below.
// Result windows of other kinds (find, archive view, deleted files, EAs) use the same class.
#pragma once
#include "core/DirectoryChanges.h"
#include "shell/ChildWindow.h"

#include <QPointer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace platform {
struct NationalSettings;
}

namespace core {
class SetupFieldSet;
}

namespace ui {
class Container;
class StatusLine;
struct ContainerDate;
struct ContainerTime;
struct ItemRecord;
}  // namespace ui

namespace files {

class FileWindow : public shell::ChildWindow {
    Q_OBJECT
public:
    // Colours, font, selection style and view come from the program's setup record.
    explicit FileWindow(vdl::WindowKind kind = vdl::WK_FILE, QWidget* parent = nullptr);
    ~FileWindow() override;

    ui::Container* container() const { return container_; }
    ui::StatusLine* statusLine() const { return status_; }

    // Abort (Esc) in a window still listing also stops the listing.
    void command(int id) override;
    QWidget* focusTarget() override;
    std::vector<ui::ItemRecord*> selectionChain(int containerId) override;
    void appendSaveBlocks(std::vector<core::DataFileBlock>& blocks) const override;
    void applyPresentationFont(const QFont& font) override;
    // A find window cannot be closed while its search fills it.
    bool closable() const override { return !searching_; }
    void setSearching(bool searching) { searching_ = searching; }

    // The search specification shown: WindowPath + "/" + DefaultMask.
    std::string spec() const;
    // The frame's title: `text` shortened to the frame's width.
    void setTitleText(const std::string& text);

    // The tree node this window shows (it carries in-use emphasis in its container meanwhile);
    // nullptr clears it. The previous node loses its emphasis.
    void setTreeRecord(ui::ItemRecord* record, ui::Container* owner);

    // Set once a later listing into this window has begun or the window has gone: a listing
    // still reading on the service thread then drops what it read.
    using ListingTicket = std::shared_ptr<const std::atomic<bool>>;
    // A new listing begins (GUI thread): the ticket of the one before becomes stale, and the
    // window is not ready until listingEnded(ticket).
    ListingTicket newListingTicket();
    // GUI thread: the listing of `ticket` has shown what it read, or given up; a stale ticket
    // changes nothing.
    void listingEnded(const ListingTicket& ticket);
    // GUI thread: stops the listing that runs (Esc, Abort): the reader stops at its next batch,
    // what it read is dropped and the window shows itself empty, ready for a Refresh. False
    // when no listing runs.
    bool stopListing();

    // Adds or removes the details column `id`; adding the Icon column lists the directory again.
    void changeColumn(int id, bool add);
    // Widens the Size, Date and Time columns to what their texts need in the current font.
    void fitDetailColumns();
    // Opens the directory that holds the first item of `chain`.
    void goToDirectory(const std::vector<ui::ItemRecord*>& chain);

    // The file window activated last, while it exists.
    static FileWindow* lastActivated();
    // Follows the main window's activations so that lastActivated() stays right.
    void trackActivation();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySetup();
    void applySetupColours();
    // Colours and font follow the setup as it changes.
    void followSetup(const core::SetupFieldSet& fields);
    void onEnter(ui::ItemRecord* record);
    // Enter on a file: the desktop's default opener, its failure shown when it comes.
    void openWithDesktop(const std::string& path);
    void onEmphasisChanged(ui::ItemRecord* record, uint32_t bits);
    std::vector<ui::ItemRecord*> presentRecords(const std::vector<ui::ItemRecord*>& chain) const override;
    void postToMain(int id);

    ui::Container* container_ = nullptr;
    ui::StatusLine* status_ = nullptr;
    QPointer<ui::Container> treeContainer_;
    std::shared_ptr<std::atomic<bool>> listingStale_;
    std::unique_ptr<shell::NotReadyHold> listingNotReady_;
    bool searching_ = false;
    core::DirectoryChanges::Subscription changes_;
};

// The details view's date and time in the national conventions: the date ordered by the first
// character of dateOrder with a two-digit year ("12/22/26"), the time on the 24-hour clock
// ("03:16:32").
QString ContainerDateText(const ui::ContainerDate& date, const platform::NationalSettings& national);
QString ContainerTimeText(const ui::ContainerTime& time, const platform::NationalSettings& national);

// Every item's full path followed by LF as text, and the items as text/uri-list. An empty
// chain empties the clipboard.

}  // namespace files
