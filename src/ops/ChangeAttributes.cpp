#include "ops/ChangeAttributes.h"

#include "core/CommandRegistry.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"
#include "ui/CommandItems.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "shell/ChildWindow.h"
#include "files/FileWindow.h"
#include "ops/AttributePass.h"
#include "ops/FileOperation.h"
#include "ops/RecordSearch.h"
#include "platform/PathText.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ContainerModel.h"
#include "ui/ItemRecord.h"

#include <QPointer>
#include <memory>

namespace ops {
namespace {

// Takes plain strings out of the selection, because the pass runs on another thread and a new
// listing may replace the records before it reaches them.
std::vector<std::string> PathsOf(const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<std::string> paths;
    for (OperationItem& item : SnapshotItems(chain)) paths.push_back(std::move(item.path));
    return paths;
}

// Puts the cursor on the item the dialog is about to ask for and scrolls it into view; null, for
// an item no longer shown, changes nothing.
void MakeCurrent(ui::Container* container, ui::ItemRecord* record)
{
    if (!record) return;
    container->setEmphasis(record, ui::Emphasis::Cursored, true);
    container->scrollToRecord(record);
}

// The entry as it is now, read where the pass wrote it.
core::DirectoryChange ChangeOf(const std::string& path)
{
    return core::DirectoryChange::withEntry(core::DirectoryChange::Kind::Changed, path, platform::IsDirectory(path));
}

// The windows that show the entry follow it on the GUI thread.
void PublishChanged(core::ServiceContext& context, const std::string& path)
{
    context.deliver([change = ChangeOf(path)] { core::TheProgram().directoryChanges.publish(change); });
}

// GUI thread: the question of a failed read or write; false when the user ends the pass.
bool ReportFailure(QWidget* owner, const std::string& path, int rc)
{
    return shell::ShowOperationMessage(owner, AttributeFailureMessage(rc), path, rc) != vdl::MBID_CANCEL;
}

// The file window's pass on the service thread: dialogs and messages by blocking calls to the
// GUI thread, the records brought up to date there by path (the window may have listed anew).
class ServiceHost : public AttributePassHost {
public:
    ServiceHost(core::ServiceContext& context, QPointer<files::FileWindow> window)
        : context_(context), window_(std::move(window))
    {
    }

    std::optional<AttributeAnswer> ask(const std::string& path, const platform::PathInformation& info,
                                       platform::YearRange years) override
    {
        // Starts out empty, which RunAttributePass takes as Cancel, so a closed window ends the
        // pass. The lambda shares ownership, so the answer it writes to lives as long as either
        // side still holds it.
        auto answer = std::make_shared<std::optional<AttributeAnswer>>();
        const QPointer<files::FileWindow> window = window_;
        context_.call([window, answer, path, info, years] {
            if (!window) return;
            const std::vector<ui::ItemRecord*> shown = window->container()->model()->findByPath(nullptr, path);
            MakeCurrent(window->container(), shown.empty() ? nullptr : shown.front());
            *answer = RunAttributeDialog(window, path, info, years);
        });
        return *answer;
    }

    bool confirmDateChange() override
    {
        return askGui([window = window_] {
            return window && shell::ShowDirectMessage(window, shell::msg::ChangeDateTime) == vdl::MBID_OK;
        });
    }

    bool failed(const std::string& path, int rc) override
    {
        return askGui([window = window_, path, rc] { return window && ReportFailure(window, path, rc); });
    }

    void written(const std::string& path, const platform::PathInformation&) override
    {
        PublishChanged(context_, path);
    }

private:
    // A yes-or-no answer from the GUI thread; no answer (window or program gone) is no.
    template <class Question>
    bool askGui(Question question)
    {
        auto yes = std::make_shared<bool>(false);
        context_.call([question, yes] { *yes = question(); });
        return *yes;
    }

    core::ServiceContext& context_;
    QPointer<files::FileWindow> window_;
};

void ChangeInFileWindow(files::FileWindow& window, const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<std::string> paths = PathsOf(chain);
    if (paths.empty()) {
        shell::ShowDirectMessage(&window, shell::msg::NoSelection);
        return;
    }
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    QPointer<files::FileWindow> guard(&window);
    // The first function runs the pass on the service thread, the second repaints the whole
    // container once it is done. Both capture copies, since the locals here are gone by the time
    // they run.
    program.service->post(
        vdl::SM_APPLYATTRIBUTES, &window,
        [guard, paths](core::ServiceContext& context) {
            ServiceHost host(context, guard);
            RunAttributePass(paths, host);
        },
        [guard] {
            if (guard) guard->container()->invalidate();
        });
}

// The tree's pass, here and now: its nodes carry no attribute letters, only dates.
class TreeHost : public AttributePassHost {
public:
    TreeHost(shell::ChildWindow& dirs, ui::Container* tree, std::vector<std::pair<ui::ItemRecord*, std::string>> nodes)
        : dirs_(&dirs), tree_(tree), nodes_(std::move(nodes))
    {
    }

    std::optional<AttributeAnswer> ask(const std::string& path, const platform::PathInformation& info,
                                       platform::YearRange years) override
    {
        // With the window closed there is nobody to ask, and the missing answer ends the pass.
        if (!dirs_) return std::nullopt;
        MakeCurrent(tree_, node(path));
        return RunAttributeDialog(dirs_, path, info, years);
    }

    bool confirmDateChange() override { return true; }

    // A closed window gives false without showing a message, which ends the pass at this path.
    bool failed(const std::string& path, int rc) override { return dirs_ && ReportFailure(dirs_, path, rc); }

    void written(const std::string& path, const platform::PathInformation&) override
    {
        core::TheProgram().directoryChanges.publish(ChangeOf(path));
    }

private:
    // The node of `path` while the tree still holds it (a dialog's event loop may let it go).
    ui::ItemRecord* node(const std::string& path) const
    {
        if (!tree_) return nullptr;
        // The stored pointer may be stale, so it is handed out only after HoldsRecord finds it in
        // the tree under the same path.
        for (const auto& [record, nodePath] : nodes_)
            if (nodePath == path && HoldsRecord(tree_, record, path)) return record;
        return nullptr;
    }

    QPointer<shell::ChildWindow> dirs_;
    QPointer<ui::Container> tree_;
    std::vector<std::pair<ui::ItemRecord*, std::string>> nodes_;
};

// The chain's nodes of the directory tree (the tree's container is the window's ID_DIRSBOX).
void ChangeInTree(shell::ChildWindow& dirs, const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<std::pair<ui::ItemRecord*, std::string>> nodes;
    std::vector<std::string> paths;
    ui::Container* treeContainer = nullptr;
    for (ui::ItemRecord* r : chain)
        if (r && r->Container && r->Container->id() == vdl::ID_DIRSBOX && dirs.isAncestorOf(r->Container)) {
            treeContainer = r->Container;
            nodes.emplace_back(r, r->fullPath());
            paths.push_back(r->fullPath());
        }
    if (paths.empty()) return;
    // The dialogs' event loops may outlive the window (the program ends meanwhile).
    QPointer<ui::Container> tree(treeContainer);
    TreeHost host(dirs, treeContainer, std::move(nodes));
    RunAttributePass(paths, host);
    if (tree) tree->invalidate();
}

}  // namespace

void RegisterChangeAttributes(core::CommandRegistry& registry)
{
    using namespace vdl;
    registry.add({.id = CMD_CHANGE_ATTRIBUTES, .kinds = {WK_FILE, WK_FIND}, .via = core::CommandVia::Own,
                  .selectionContainer = ID_FILEBOX,
                  .handler = core::OnClient<files::FileWindow>([](files::FileWindow& window, core::CommandTarget& t) {
                      ChangeInFileWindow(window, ui::ItemsOf(t));
                  })});
    registry.add({.id = CMD_CHANGE_ATTRIBUTES, .kinds = {WK_TREE, WK_DELETED, WK_EAS}, .via = core::CommandVia::Tree,
                  .selectionContainer = ID_DIRSBOX,
                  .handler = core::OnClient<shell::ChildWindow>([](shell::ChildWindow& dirs, core::CommandTarget& t) {
                      ChangeInTree(dirs, ui::ItemsOf(t));
                  })});
}

}  // namespace ops
