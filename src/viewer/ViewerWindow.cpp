/*
 * Shows a list of files in a top-level window, one at a time. The first path goes through
 * OpenWatched to create, which builds the window, lets display put the text in a new view and only
 * then enters the record in the program's window list. Menu items and keys meet in command, which
 * asks the command registry for handlers; these can call back methods such as findNext or
 * changeFont. Colours and font are read from the setup, and a change signal from its store makes
 * each viewer apply them again. Closing takes the record off the list before the window position
 * is saved.
 */
#include "viewer/ViewerWindow.h"

#include "viewer/OpenWatched.h"
#include "viewer/SearchDialog.h"
#include "viewer/TextSource.h"
#include "viewer/TextView.h"
#include "viewer/ViewerSettings.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "core/Program.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "resources/ViewerMenu.h"
#include "ui/MenuBuilder.h"
#include "ui/PmGeometry.h"
#include "ui/SetupColors.h"
#include "ui/WindowText.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>

namespace viewer {

namespace {

constexpr size_t kWindowEntries = vdl::CMD_VIEWER_FILE_LAST - vdl::CMD_VIEWER_FILE_FIRST + 1;
// A viewer without a saved place opens this much inside the main frame, then centred over it.
constexpr int kInset = 70;

const shell::DirectMessage kSearchNotFound{"Search item not found", "Vandrel - Search Error",
                                           ui::MessageBox::Buttons::Ok, ui::MessageBox::Icon::None};

std::string ViewTitle(const std::string& path) { return "View - " + path; }

// A menu entry's text shows a name's '&' as itself.
QString MenuLiteral(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// Nodes without a record and records of other kinds are passed over; the cast gives null for a
// client that is gone or of another class, so callers get no null pointers.
std::vector<ViewerWindow*> OpenViewers()
{
    std::vector<ViewerWindow*> viewers;
    for (core::WindowListNode* node : core::TheProgram().windows.newestFirst())
        if (node->record && node->record->WindowKind == vdl::WK_VIEWER)
            if (auto* viewer = qobject_cast<ViewerWindow*>(node->record->Client.data())) viewers.push_back(viewer);
    return viewers;
}

ViewerWindow::ViewerWindow(std::vector<std::string> paths, QWidget* parent)
    : ChildWindow(vdl::WK_VIEWER, parent), paths_(std::move(paths))
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpPanel", vdl::MENU_VIEWER);  // F1 anywhere in the viewer
    record_.ColumnLayout = core::TheProgram().setup.ColumnLayout;
    // front needs at least one path; open turns an empty list away.
    record_.WindowPath = paths_.front();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    buildMenus();
    // Where the text view tells the position, the counting of lines and a search's progress.
    status_ = new QLabel(this);
    status_->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(status_);
    ui::InstallAccelerators(this, vdl::ViewerAccelerators(), [this](int id) { command(id); });
    connect(&core::TheProgram().setupStore, &core::SetupStore::changed, this, [this](const core::SetupFieldSet& fields) {
        using R = core::SetupRecord;
        if (fields.containsAny(&R::ViewerForeground, &R::ViewerBackground, &R::ViewerFont)) applySetup();
    });
}

ViewerWindow::~ViewerWindow()
{
    // Closed with the program rather than by the user: the list must not keep the record.
    if (record_.ListNode) core::TheProgram().windows.RemoveWindow(&record_);
}

ViewerWindow* ViewerWindow::open(std::vector<std::string> paths)
{
    if (paths.empty()) return nullptr;
    // Shared, because the callback may run after open has returned. If it runs in time, its viewer
    // is returned; otherwise the null set here is.
    auto shown = std::make_shared<ViewerWindow*>(nullptr);
    QObject* context = shell::MainWindow::instance();
    if (!context) context = QCoreApplication::instance();
    // Copied before the lambda's capture moves paths away.
    const std::string first = paths.front();
    OpenWatched(context, first, [shown, paths = std::move(paths)](std::shared_ptr<const TextSource> source, int error) {
        *shown = create(paths, std::move(source), error);
    });
    return *shown;
}

ViewerWindow* ViewerWindow::create(std::vector<std::string> paths, std::shared_ptr<const TextSource> source, int error)
{
    auto* viewer = new ViewerWindow(std::move(paths), shell::MainWindow::instance());
    // A first file that fails, with EACCES for instance, ends the viewer before AddWindow, so the
    // window list never holds it.
    if (!viewer->display(0, std::move(source), error)) {
        delete viewer;
        return nullptr;
    }
    core::TheProgram().windows.AddWindow(ViewTitle(viewer->paths_.front()), &viewer->record_);
    viewer->place();
    viewer->view_->setFocus();
    return viewer;
}

void ViewerWindow::buildMenus()
{
    for (const vdl::MenuItemSpec& item : vdl::ViewerMenu()) {
        QAction* action = menuBar_->addAction(ui::ToQtMenuText(item.text));
        action->setData(item.id);
        action->setObjectName(QString::number(item.id));
        connect(action, &QAction::triggered, this, [this, id = item.id] { command(id); });
    }
    // Comes after the items above, as it looks up the Find Next action.
    setFindNextEnabled(false);
    windowMenu_ = menuBar_->addMenu(ui::ToQtMenuText(vdl::kViewerWindowMenuText));
    for (size_t n = 0; n < paths_.size(); ++n) {
        const QString text = QString::number(n + 1) + QLatin1Char('.') + ui::ShownName(paths_[n]);
        QAction* action = windowMenu_->addAction(MenuLiteral(text));
        action->setCheckable(true);
        // The first file gets CMD_VIEWER_FILE_FIRST, the second the id after it; an index of
        // kWindowEntries or more gets 0, meaning no command.
        const int id = n < kWindowEntries ? vdl::CMD_VIEWER_FILE_FIRST + static_cast<int>(n) : 0;
        action->setData(id);
        if (id) {
            action->setObjectName(QString::number(id));
            connect(action, &QAction::triggered, this, [this, id] { command(id); });
        } else {
            // Listed, but choosing it changes nothing.
            connect(action, &QAction::triggered, action, [this, action] { action->setChecked(entries_[shown_] == action); });
        }
        entries_.push_back(action);
    }
}

void ViewerWindow::command(int id)
{
    // The viewer is a window of its own: a running operation of the main window does not stop it.
    const core::CommandHandlers handlers = core::TheProgram().commands.forWindow(id, kind());
    if (handlers.empty()) return;
    core::CommandTarget target{.id = id, .client = this, .record = &record_};
    // With null for the window record, only the handlers' own tests count; a window not ready
    // would not refuse the command.
    if (!core::CommandEnabled(handlers, target, nullptr)) return;
    shell::RunCommand(handlers, target);
}

QWidget* ViewerWindow::focusTarget() { return view_ ? static_cast<QWidget*>(view_) : this; }

bool ViewerWindow::display(size_t n, std::shared_ptr<const TextSource> source, int error)
{
    const std::string& path = paths_[n];
    // A file that is not there shows an empty viewer; one that cannot be read is reported and
    // the file shown so far stays.
    if (!source && error != ENOENT) {
        platform::Trace("viewer cannot open %s errno %d\n", path.c_str(), error);
        shell::ShowOperationMessage(isVisible() ? static_cast<QWidget*>(this) : shell::MainWindow::instance(), shell::MSG_IO_ERROR, path,
                                    platform::ReturnCodeFromErrno(error));
        return false;
    }
    // Only now, past the failure return, may the old view go; its signal connections go with it.
    delete view_;
    view_ = new TextView(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, view_, 1);
    // Signals, colours and font are in place before openSource, so a status it reports at once is
    // not lost and the text starts in the setup's look.
    connect(view_, &TextView::searchFinished, this, &ViewerWindow::onSearchFinished);
    status_->clear();
    connect(view_, &TextView::statusChanged, status_, &QLabel::setText);
    applySetup();
    view_->openSource(path, std::move(source));
    shown_ = n;
    for (size_t i = 0; i < entries_.size(); ++i) entries_[i]->setChecked(i == n);
    setWindowTitle(ui::ShownName(ViewTitle(path)));
    view_->show();
    view_->setFocus();
    return true;
}

void ViewerWindow::showEntry(size_t n)
{
    if (n >= paths_.size() || n >= kWindowEntries) return;
    // The file shown so far stays until the callback runs, and also after it when display reports
    // a failure.
    OpenWatched(this, paths_[n], [this, n](std::shared_ptr<const TextSource> source, int error) {
        display(n, std::move(source), error);
    });
}

void ViewerWindow::place()
{
    const core::Swp& saved = core::TheProgram().setup.ViewerWindowPos;
    const int desktop = ui::DesktopHeight();
    shell::MainWindow* main = shell::MainWindow::instance();
    // A non-zero hwnd marks a saved position. Without one and without a main window, the viewer
    // opens where the window system puts it.
    if (saved.hwnd || !main) {
        if (saved.hwnd) setGeometry(ui::ToQtRect(ui::RectFromSwp(saved), desktop));
        show();
        raise();
        activateWindow();
        return;
    }
    ui::PmRect rect = ui::FromQtRect(main->geometry(), desktop);
    // A main window at 100,100 sized 1000 by 700 gives 170,170 sized 930 by 630. The right edge
    // still meets that of the main window, 170 + 930 = 1100, and so does the top one, until the
    // centring below.
    rect = {rect.x + kInset, rect.y + kInset, rect.cx - kInset, rect.cy - kInset};
    setGeometry(ui::ToQtRect(rect, desktop));
    ui::CenterWindow(this, main);
}

void ViewerWindow::closeEvent(QCloseEvent* event)
{
    shell::MainWindow* main = shell::MainWindow::instance();
    // A refused removal keeps the viewer open, with its record still listed. The main window, when
    // there is one, does the removing.
    if (record_.ListNode && !(main ? main->removeWindow(this) : core::TheProgram().windows.RemoveWindow(&record_))) {
        event->ignore();
        return;
    }
    setWindowTitle(QStringLiteral("Closing"));
    // The geometry of a minimized or maximized window is not the one to come back to, so the
    // position saved before stays.
    if (!isMinimized() && !isMaximized())
        core::TheProgram().setupStore.set(&core::SetupRecord::ViewerWindowPos,
                                          ui::SwpFromRect(ui::FromQtRect(geometry(), ui::DesktopHeight())));
    if (view_) view_->stopSearch();
    event->accept();
}

void ViewerWindow::setFindNextEnabled(bool enabled)
{
    // Stored first, so an enabled test that reads findNextReady sees the new value.
    findNextReady_ = enabled;
    // The item shows what the command's enabled test says.
    const core::CommandHandlers handlers = core::TheProgram().commands.forWindow(vdl::CMD_VIEWER_FIND_NEXT, kind());
    const core::CommandTarget target{.id = vdl::CMD_VIEWER_FIND_NEXT, .client = this, .record = &record_};
    if (QAction* next = ui::FindAction(this, vdl::CMD_VIEWER_FIND_NEXT))
        next->setEnabled(core::CommandEnabled(handlers, target, nullptr));
}

void ViewerWindow::runSearchDialog()
{
    setFindNextEnabled(false);
    RunSearchDialog(this, view_);
}

void ViewerWindow::findNext()
{
    if (view_->isSearching()) return;
    const SearchState& last = LastSearch();
    view_->startSearch(QByteArray::fromStdString(last.text), last.caseSensitive);
}

void ViewerWindow::onSearchFinished(bool found)
{
    if (found) {
        setFindNextEnabled(true);
        return;
    }
    // A failed search leaves findNextReady as it was. The message belongs to the modal dialog in
    // front, if there is one, since that dialog blocks the viewer behind it.
    QWidget* owner = QApplication::activeModalWidget();
    shell::ShowDirectMessage(owner ? owner : this, kSearchNotFound);
}

void ViewerWindow::runSettings() { RunViewerSettings(*this); }

void ViewerWindow::changeFont()
{
    // When the settings notebook is open, it is the active modal window and becomes the parent, so
    // the font dialog stays above it.
    QFontDialog dialog(view_->font(), QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this);
    dialog.setWindowTitle(windowTitle());
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("300"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QFont chosen = dialog.selectedFont();
    const QFontMetrics metrics(chosen);
    platform::Trace("lAveCharWidth = %d lMaxBaselineExt = %d\n", metrics.averageCharWidth(), metrics.height());
    // Every viewer follows the setup's viewer font.
    core::TheProgram().setupStore.update([&](core::SetupRecord& r) {
        r.ViewerFont.setFaceName(chosen.family().toStdString());
        // The size is kept in 1/65536 points: 12 points become 786432, 10.5 become 688128.
        r.ViewerFont.setPointSize(static_cast<std::int32_t>(std::lround(chosen.pointSizeF() * 65536.0)));
    });
    // Emitted after the update, because the notebook reads the font back from the setup.
    emit fontChanged();
}

void ViewerWindow::applySetup()
{
    // No view exists until display has first got past its failure check.
    if (!view_) return;
    const core::SetupRecord& setup = core::TheProgram().setup;
    view_->setColors(ui::ToQColor(setup.ViewerForeground), ui::ToQColor(setup.ViewerBackground));
    ui::SetPresFont(view_, ui::PresFontText(setup.ViewerFont));
}

}  // namespace viewer
