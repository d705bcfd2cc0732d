#include "files/PendingEntries.h"

#include "core/GuiInbox.h"
#include "files/Listing.h"
#include "platform/PathText.h"
#include "platform/WatchedCall.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"
#include "ui/StockIcons.h"

#include <QPointer>

namespace files {

namespace {

// GUI thread: the answer for `path` in place of its not-ready record.
void ShowAnswer(FileWindow& window, const std::string& path, const platform::PendingEntry::Answer& answer, bool icons)
{
    ui::Container* container = window.container();
    const std::vector<ui::ItemRecord*> waiting = container->model()->findByPath(nullptr, path);
    if (waiting.empty()) return;  // gone from the window meanwhile
    container->removeRecords(waiting);
    if (answer.found) {
        platform::DirEntry found = answer.entry;
        auto record = ui::MakeFileRecord(ui::ListingDirectory(platform::ParentDirectory(path)), std::move(found));
        if (icons)
            record->Icon = record->isDirectory() ? ui::StockIcons::get().FolderIcon : ui::StockIcons::get().DefaultFileIcon;
        container->insertRecord(std::move(record), nullptr, ui::Container::Position::First);
        // Counted as a directory by the listing.
        if (answer.entry.attributes & platform::FILE_DIRECTORY) return;
    }
    ShowSelectionSummary(container, 1);
}

}  // namespace

QString NotReadyText(const std::string& name)
{
    return ui::FileDisplayText(name, true) + QStringLiteral(" (not ready)");
}

void ShowWhenAnswered(FileWindow* window, std::vector<platform::PendingEntry>&& entries,
                      const FileWindow::ListingTicket& stale)
{
    core::GuiInbox* inbox = core::GuiInbox::program();
    if (!window || !inbox) return;
    const bool icons = WantsIcons(window->record());
    for (const platform::PendingEntry& entry : entries) {
        // The call's thread holds only the guard, the ticket and the answer (a call that never
        // ends keeps just these).
        QPointer<FileWindow> target(window);
        auto show = [target, stale, path = entry.path, answer = entry.answer, icons] {
            if (target && !stale->load()) ShowAnswer(*target, path, *answer, icons);
        };
        entry.call->whenEnded([inbox, show] { inbox->post(show); });
    }
}

}  // namespace files
