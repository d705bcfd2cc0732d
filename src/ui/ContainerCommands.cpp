#include "ui/ContainerCommands.h"

#include "core/TextHelpers.h"
#include "ui/Container.h"
#include "ui/ContainerMime.h"
#include "ui/DesignPixels.h"
#include "ui/ItemRecord.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

namespace ui {
namespace {

// The details view's split bar before the user moves it.
constexpr int kDefaultSplitBar = 140;

}  // namespace

void ClearChildren(Container* container, ItemRecord* record)
{
    if (container) container->clearChildren(record);
}

// The record must not be null: its counts are cleared whether or not there is a container.
void ResetBranch(Container* container, ItemRecord* record)
{
    ItemRecordExtra& x = record->extra();
    x.FileBytes = 0;
    x.FileCount = 0;
    ClearChildren(container, record);
}

void RemoveDetailColumns(Container* container)
{
    if (container) container->removeColumns();
}

void SetTextView(Container* container)
{
    if (container) container->setView(Container::View::Text);
}

void SetIconView(Container* container)
{
    if (!container) return;
    container->setIconSize(Container::menuBarHeight());
    container->setView(Container::View::Icon);
}

void SetDetailsView(Container* container)
{
    if (!container) return;
    container->setIconSize(Container::menuBarHeight());
    container->setLineSpacing(0);
    // -1 stands for a bar with no position yet; another value is kept, so coming back to this view
    // leaves the bar where it was.
    if (container->splitBarPosition() == -1) container->setDefaultSplitBarPosition(DefaultSplitBarPosition(container));
    container->setView(Container::View::Details);
    container->setDetailsTitles(true);
    container->invalidate();
}

int DefaultSplitBarPosition(const Container* container)
{
    return DesignPixels(kDefaultSplitBar, container->font());
}

void CopyNamesToClipboard(const std::vector<ItemRecord*>& chain)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (chain.empty()) {
        clipboard->clear();
        return;
    }
    QByteArray text;
    QList<QUrl> urls;
    for (const ItemRecord* r : chain) {
        // Pasted into a shell, a name with a newline must not run its second line.
        text += QByteArray::fromStdString(core::QuoteForTerminal(r->fullPath()));
        text += '\n';
        urls.push_back(UrlFromLocalPath(r->fullPath()));
    }
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    // The paths' own bytes otherwise: a name that is not UTF-8 must come out as it is.
    mime->setData(QStringLiteral("text/plain"), text);
    clipboard->setMimeData(mime);
}

}  // namespace ui
