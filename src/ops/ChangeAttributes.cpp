#include "ops/ChangeAttributes.h"

#include "core/CommandRegistry.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"
#include "ui/CommandItems.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "drives/DirsWindow.h"
#include "files/FileWindow.h"
#include "ops/AttributePass.h"
#include "ops/FileOperation.h"
#include "ops/RecordSearch.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ContainerModel.h"
#include "ui/ItemRecord.h"

#include <QPointer>
#include <memory>

namespace ops {
namespace {

std::vector<std::string> PathsOf(const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<std::string> paths;
    for (OperationItem& item : SnapshotItems(chain)) paths.push_back(std::move(item.path));
    return paths;
}

void MakeCurrent(ui::Container* container, ui::ItemRecord* record)
{
    if (!record) return;
    container->setEmphasis(record, ui::Emphasis::Cursored, true);
    container->scrollToRecord(record);
}

void ShowDate(ui::ItemRecord& record, const platform::PathInformation& now)
{
    record.ModifiedSeconds = now.mtimeSeconds;
    record.ModifiedNanoseconds = now.mtimeNanoseconds;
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

    void written(const std::string& path, const platform::PathInformation& now) override
    {
        context_.deliver([window = window_, path, now] {
            if (!window) return;
            ui::Container* container = window->container();
            for (ui::ItemRecord* record : container->model()->findByPath(nullptr, path)) {
                record->Attributes = now.attributes;
                ShowDate(*record, now);
                container->invalidate(record);
            }
        });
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
    TreeHost(drives::DirsWindow& dirs, std::vector<std::pair<ui::ItemRecord*, std::string>> nodes)
        : dirs_(&dirs), tree_(dirs.treeContainer()), nodes_(std::move(nodes))
    {
    }

    std::optional<AttributeAnswer> ask(const std::string& path, const platform::PathInformation& info,
                                       platform::YearRange years) override
    {
        if (!dirs_) return std::nullopt;
        MakeCurrent(tree_, node(path));
        return RunAttributeDialog(dirs_, path, info, years);
    }

    bool confirmDateChange() override { return true; }

    bool failed(const std::string& path, int rc) override { return dirs_ && ReportFailure(dirs_, path, rc); }

    void written(const std::string& path, const platform::PathInformation& now) override
    {
        if (ui::ItemRecord* record = node(path)) {
            ShowDate(*record, now);
            tree_->invalidate(record);
        }
    }

private:
    // The node of `path` while the tree still holds it (a dialog's event loop may let it go).
    ui::ItemRecord* node(const std::string& path) const
    {
        if (!tree_) return nullptr;
        for (const auto& [record, nodePath] : nodes_)
            if (nodePath == path && HoldsRecord(tree_, record, path)) return record;
        return nullptr;
    }

    QPointer<drives::DirsWindow> dirs_;
    QPointer<ui::Container> tree_;
    std::vector<std::pair<ui::ItemRecord*, std::string>> nodes_;
};

void ChangeInTree(drives::DirsWindow& dirs, const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<std::pair<ui::ItemRecord*, std::string>> nodes;
    std::vector<std::string> paths;
    for (ui::ItemRecord* r : chain)
        if (r && r->Container == dirs.treeContainer()) {
            nodes.emplace_back(r, r->fullPath());
            paths.push_back(r->fullPath());
        }
    if (paths.empty()) return;
    // The dialogs' event loops may outlive the window (the program ends meanwhile).
    QPointer<ui::Container> tree(dirs.treeContainer());
    TreeHost host(dirs, std::move(nodes));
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
                  .handler = core::OnClient<drives::DirsWindow>([](drives::DirsWindow& dirs, core::CommandTarget& t) {
                      ChangeInTree(dirs, ui::ItemsOf(t));
                  })});
}

}  // namespace ops
