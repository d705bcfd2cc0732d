// The Drives and Directory window: the drives pane above, the directory tree below. It is the
// oldest window of the window list and cannot be closed.
#pragma once
#include "core/DirectoryChanges.h"
#include "files/TreeReader.h"
#include "platform/DriveSpace.h"
#include "platform/Drives.h"
#include "shell/ChildWindow.h"

#include <atomic>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class QSplitter;

namespace core {
struct Program;
}

namespace ui {
class Container;
}

namespace drives {

// OperationCode of a tree refresh: the next build reads the drive anew.
constexpr int kRefreshTreeOperation = 5011;

// Set while a tree is being built or re-shown.
inline std::atomic<bool> TreeBuilding{false};

class DirsWindow : public shell::ChildWindow {
    Q_OBJECT
public:
    explicit DirsWindow(QWidget* parent = nullptr);
    ~DirsWindow() override;

    bool closable() const override { return false; }
    void openDirectoriesChanged() override { markOpenDirectoriesInAllTrees(); }
    QIcon frameIcon() const override;
    QWidget* focusTarget() override;
    std::vector<ui::ItemRecord*> selectionChain(int containerId) override;
    void appendSaveBlocks(std::vector<core::DataFileBlock>& blocks) const override;

    ui::Container* drivesContainer() const { return drives_; }
    // The drives as the drives pane lists them, numbered in its order, with their kinds (no
    // file-system call).
    std::vector<platform::Drive> listedDrives() const;
    ui::Container* treeContainer() const { return tree_; }
    QSplitter* splitter() const { return split_; }

    // Re-reads the drive records; figures follow from the service thread in the details view.
    void listDrives();
    // Shows the tree of the drive (Enter on a drive record): the cached one, or one built on
    // the service thread.
    void chooseDrive(ui::ItemRecord* drive);
    // The info bar's drive fields and the record's figures, read off the GUI thread.
    // `reveal`: bring the info bar's drive fields into view (see ShowDriveFields).
    void showDriveInfo(const std::string& mountPoint, bool reveal = true);
    // Applies the drives-pane and tree blocks read at start-up: the tree of the saved directory
    // is built and that directory selected. False when no block named a directory on a drive.
    bool restoreFromStartupBlocks(const core::Program& program);
    // Builds the tree of the drive that holds `directory` (through the service thread) with
    // that directory selected. False when no listed drive holds it.
    bool showDirectoryTree(const std::string& directory);

    // Whether a look into nodes shown unprobed (probeLater) is still running.
    bool probesPending() const { return probesPending_ > 0; }

    // The root of the drive's cached tree, or nullptr.
    ui::ItemRecord* driveTreeRoot(const std::string& mountPoint) const;
    // How the tree reads directories (the setup's attributes and directory info); other trees
    // that show the same drives read with these too.
    files::TreeReadOptions readOptions() const;
    // The mount point of the drive shown last.
    const std::string& currentDrive() const { return currentDrive_; }

    // In-use emphasis on the nodes under `node` (and on it) that file windows show; all =
    // false stops at the first.
    void markOpenDirectories(ui::ItemRecord* node, bool all);
    // The same over the cached tree of every drive, for windows opened without a tree node.
    void markOpenDirectoriesInAllTrees();
    // The trees follow what the program changes in directories (DirectoryChanges).
    void directoryChanged(const core::DirectoryChange& change);
    // A directory was moved or deleted: its node leaves every tree that shows it, with its
    // branch, and nothing the window or a file window keeps points into that branch any more.
    // A drive's root stays.
    void removeDirectoryNode(const std::string& path);
    // A directory was renamed within its parent: its node (where a tree has read it) shows the
    // new name, and the paths of its branch follow. True when a node was found.
    bool renameDirectoryNode(const std::string& from, const std::string& to);
    // A directory appeared at `path`: under a parent node that has read its children, a node of
    // its own, read on the service thread (with its subdirectories, so that it is expandable when
    // it has any); an unread parent without children gets it as the child that makes it
    // expandable. Parents the trees have not read show it when they are read.
    void addDirectoryNode(const std::string& path);
    // Brings the selected node to 4 pixels from the tree's top-left corner.
    void scrollSelectionIntoView();

    // The window's commands (registered by drives::RegisterCommands).
    void refreshTree();
    void changeColumn(int columnId, bool add);
    void setDrivesView(int id);
    void setTreeView(bool icons);
    // A negative value keeps that part of the order.
    void setSort(int key, int descending);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the drive in-use and selection emphasis (alone: the only selected drive).
    void makeCurrentDrive(ui::ItemRecord* drive, bool alone);
    void buildDriveTree(const std::string& selectPath = {});
    void postBuild(ui::ItemRecord* root, const std::string& selectPath);
    // Looks inside the nodes a read left unprobed (TreeRead::unprobed) after they are shown,
    // and makes those expandable that hold a linked directory.
    void probeLater(const std::string& mountPoint, uint16_t driveKind, std::vector<std::string> paths);
    void onTreeExpanded(ui::ItemRecord* node);
    // `read(stopping)` on the service thread, then `show(*this, result)` here, unless the window
    // has gone or a tree was read anew meanwhile.
    template <class Read, class Show>
    void postTreeRead(Read read, Show show);
    // The subdirectories that arrived in `node`'s read branches, each level read again.
    void addMissingNodesBelow(const std::string& mount, ui::ItemRecord* node);
    void onTreeEnter(ui::ItemRecord* node);
    void onDriveEnter(ui::ItemRecord* drive);
    void showTree(ui::ItemRecord* root, ui::ItemRecord* select);
    void hideAllTrees();
    void postToMain(int id);
    void layoutPanes();
    // The setup's font and tree colours on both panes; again whenever the setup changes them.
    void applyColors();
    // The info bar's drive fields and the record's figures, or the drive's failure message.
    void applyDriveSpace(const std::string& mountPoint, const platform::DriveSpace& space, bool reveal);
    // Drops the drive's tree from the cache (its nodes are removed by the caller).
    void forgetTree(const std::string& mountPoint);
    // The live node of the drive's tree at `path`, found from its root, or nullptr.
    ui::ItemRecord* findNode(const std::string& mountPoint, const std::string& path) const;

    ui::Container* drives_ = nullptr;
    ui::Container* tree_ = nullptr;
    QSplitter* split_ = nullptr;
    // Each drive's tree stays loaded; the filter shows the current drive's.
    std::map<std::string, ui::ItemRecord*> roots_;
    std::string currentDrive_;
    // The directory to select once the tree being read arrives (what a save keeps meanwhile).
    std::string selectWhenBuilt_;
    // Changes whenever a drive's tree is removed, so a build result read for it is dropped.
    uint64_t generation_ = 0;
    // The latest expansion of each node still waiting for its read; only that one is applied.
    struct PendingExpansion {
        uint64_t ticket = 0;
        std::string mountPoint;  // the node's tree, whose removal drops the entry
    };
    std::unordered_map<const ui::ItemRecord*, PendingExpansion> pendingExpansions_;
    uint64_t lastTicket_ = 0;
    core::DirectoryChanges::Subscription changes_;
    int probesPending_ = 0;
};

// The main window's Drives and Directory window, or nullptr.
DirsWindow* TheDirsWindow();

}  // namespace drives
