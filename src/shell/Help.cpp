/*
 * Reads the help text into numbered panels, shows them in a text browser and answers F1 for the
 * whole program. HelpInstance loads the first help file it finds and creates the HelpWindow when a
 * panel or the index is first asked for. A panel travels as a URL: showPanel sets the source,
 * loadResource turns the number back into HTML, and onSourceChanged updates the title. F1 arrives
 * through an application event filter, which install() must set up, and panelFor picks the panel
 * nearest to the focus widget.
 */
#include "shell/Help.h"
#include "ui/WindowText.h"
#include "platform/PathText.h"

#include "shell/OperationMessages.h"
#include "ui/PmGeometry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace shell {
namespace {

// Tested before readAll(), so a huge file is never pulled into memory.
constexpr qint64 kMaxHelpFileSize = 64LL * 1024 * 1024;
constexpr int kMaxPanelId = 99999999;
const char* const kPanelScheme = "panel";

QByteArray StripLine(QByteArray line)
{
    // Splitting at '\n' leaves the '\r' of a CRLF file at the end of each line.
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// "@panel ID" -> ID, or -1 when the id is not a plain decimal number in range.
int ParsePanelId(const QByteArray& rest)
{
    const QByteArray digits = rest.trimmed();
    // Eight digits fit an int, so toInt() cannot overflow. Length counts before value: "000000123"
    // has nine digits and is refused.
    if (digits.isEmpty() || digits.size() > 8) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    const int id = digits.toInt();
    return id <= kMaxPanelId ? id : -1;
}

QUrl PanelUrl(int id)
{
    // Panel 12 becomes "panel:12"; loadResource and onSourceChanged read the number back from the
    // path.
    QUrl url;
    url.setScheme(QLatin1String(kPanelScheme));
    url.setPath(QString::number(id));
    return url;
}

}  // namespace

bool HelpFile::parse(const QByteArray& data)
{
    panels_.clear();
    const QList<QByteArray> lines = data.split('\n');
    // Empty data still splits into one empty line, which fails here. The panels are already
    // cleared, so a failed parse leaves none.
    if (lines.isEmpty() || StripLine(lines.front()).trimmed() != "VDLHLP 1") return false;

    HelpPanel* current = nullptr;
    bool titled = false;
    QStringList body;
    // Closes the panel being read: drops the blank lines at its end and stores the body. It runs
    // at each @panel line and once after the loop, where no further @panel closes the last one.
    const auto finish = [&] {
        if (current != nullptr) {
            while (!body.isEmpty() && body.back().trimmed().isEmpty()) body.removeLast();
            current->body = body.join(QLatin1Char('\n'));
        }
        current = nullptr;
        body.clear();
    };
    // Lines of a skipped panel (and the comment lines before the first) go nowhere.
    bool skipping = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = StripLine(lines[i]);
        // The word must end here or be followed by a blank, so a line "@panels" is body text.
        if (line.startsWith("@panel") && (line.size() == 6 || line[6] == ' ' || line[6] == '\t')) {
            finish();
            const int id = ParsePanelId(line.mid(6));
            // The first panel with an id wins; the lines of a later duplicate, like those of a bad
            // id, are skipped up to the next @panel.
            skipping = id < 0 || panels_.count(id) != 0;
            if (!skipping) {
                // finish() has reset `current`, so no pointer into panels_ is held across this
                // insertion.
                current = &panels_[id];
                current->id = id;
                titled = false;
            }
            continue;
        }
        if (skipping) continue;
        // Only the first @title of a panel is taken; a second one falls through to the body.
        if (!titled && line.startsWith("@title") &&
            (line.size() == 6 || line[6] == ' ' || line[6] == '\t')) {
            current->title = QString::fromUtf8(line.mid(6).trimmed());
            titled = true;
            continue;
        }
        body.append(QString::fromUtf8(line));
    }
    finish();
    return true;
}

HelpFile::Status HelpFile::load(const std::string& path)
{
    panels_.clear();
    QFile file(ui::DecodedName(path));
    // Opening a FIFO would wait for a writer; anything but a regular file is no help file.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return Status::NotFound;
    // Damaged, unlike NotFound, ends the search through the directories in HelpInstance.
    if (file.size() > kMaxHelpFileSize) return Status::Damaged;
    return parse(file.readAll()) ? Status::Ok : Status::Damaged;
}

const HelpPanel* HelpFile::panel(int id) const
{
    const auto it = panels_.find(id);
    return it == panels_.end() ? nullptr : &it->second;
}

HelpWindow::HelpWindow(const HelpFile& file) : file_(file)
{
    setObjectName(QStringLiteral("helpWindow"));
    // F1 in the help window explains the help window.
    setProperty("helpPanel", HELP_FOR_HELP_PANEL);
    // A help window left open must not keep the program running after the main window closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Vandrel"));
    // The browser must not follow links by itself; onAnchorClicked decides between panels and the
    // desktop's handler.
    setOpenLinks(false);
    resize(560, 480);
    connect(this, &QTextBrowser::sourceChanged, this, &HelpWindow::onSourceChanged);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpWindow::onAnchorClicked);
}

bool HelpWindow::showPanel(int id)
{
    // An unknown id is refused before the source changes, so the page on show stays.
    if (file_.panel(id) == nullptr) return false;
    setSource(PanelUrl(id), QTextDocument::HtmlResource);
    return true;
}

void HelpWindow::showIndex()
{
    QString html = QStringLiteral("<h2>Help Index</h2><ul>");
    for (const auto& [id, panel] : file_.panels()) {
        const QString title = panel.title.isEmpty() ? QString::number(id) : panel.title;
        html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                    .arg(PanelUrl(id).toString(), title.toHtmlEscaped());
    }
    html += QStringLiteral("</ul>");
    // The index is no panel and has no source of its own, so the number and the title are set here
    // rather than in onSourceChanged.
    current_ = -1;
    setHtml(html);
    setWindowTitle(QStringLiteral("Vandrel - Help Index"));
}

QVariant HelpWindow::loadResource(int type, const QUrl& name)
{
    if (name.scheme() != QLatin1String(kPanelScheme)) return QTextBrowser::loadResource(type, name);
    bool ok = false;
    const int id = name.path().toInt(&ok);
    const HelpPanel* panel = ok ? file_.panel(id) : nullptr;
    // A link in a panel's body may name an id the file lacks; the reader then gets this line
    // instead of an empty page.
    if (panel == nullptr)
        return QStringLiteral("<p>No help is available for this item.</p>");
    QString html;
    if (!panel->title.isEmpty()) html = QStringLiteral("<h2>%1</h2>\n").arg(panel->title.toHtmlEscaped());
    // The title is escaped as plain text, while the body goes in as it stands and may carry its
    // own HTML.
    return html + panel->body;
}

void HelpWindow::onSourceChanged(const QUrl& url)
{
    bool ok = false;
    // With another scheme `ok` stays false, so -1 is never looked up.
    const int id = url.scheme() == QLatin1String(kPanelScheme) ? url.path().toInt(&ok) : -1;
    const HelpPanel* panel = ok ? file_.panel(id) : nullptr;
    current_ = panel != nullptr ? id : -1;
    setWindowTitle(panel != nullptr && !panel->title.isEmpty()
                       ? QStringLiteral("Vandrel - ") + panel->title
                       : QStringLiteral("Vandrel"));
}

void HelpWindow::onAnchorClicked(const QUrl& url)
{
    if (url.scheme() == QLatin1String(kPanelScheme)) {
        setSource(url, QTextDocument::HtmlResource);
        return;
    }
    QDesktopServices::openUrl(url);
}

HelpInstance::HelpInstance(const std::vector<std::string>& searchDirectories,
                           QWidget* messageOwner)
{
    HelpFile::Status status = HelpFile::Status::NotFound;
    // The data directory first; failing that, the file by name on the rest of the search path.
    for (size_t i = 0; i < searchDirectories.size() && status == HelpFile::Status::NotFound; ++i) {
        if (searchDirectories[i].empty()) continue;
        path_ = platform::JoinPath(searchDirectories[i], kFileName);
        status = file_.load(path_);
    }
    available_ = status == HelpFile::Status::Ok;
    if (available_) return;
    // path_ would otherwise still name the last file tried.
    path_.clear();
    ShowDirectMessage(messageOwner, status == HelpFile::Status::NotFound ? msg::HelpNotAvailable
                                                                         : msg::HelpTerminated);
}

HelpInstance::~HelpInstance()
{
    if (installed_ && qApp != nullptr) qApp->removeEventFilter(this);
}

HelpWindow* HelpInstance::ensureWindow()
{
    if (!window_) window_ = std::make_unique<HelpWindow>(file_);
    return window_.get();
}

bool HelpInstance::showPanel(int id)
{
    // Checked before ensureWindow(), so a request that fails creates no window.
    if (!available_ || file_.panel(id) == nullptr) return false;
    HelpWindow* window = ensureWindow();
    window->showPanel(id);
    present(window);
    return true;
}

void HelpInstance::present(HelpWindow* window)
{
    // Help asked for in a dialog belongs to it: the window manager keeps it above the dialog,
    // and the dialog's modality leaves it usable.
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* owner = modal != nullptr && modal != window ? modal->windowHandle() : nullptr;
    // Asking for the id forces the native window into being; before that, windowHandle() of a new
    // window is null.
    window->winId();
    if (window->windowHandle()->transientParent() != owner) {
        const bool wasVisible = window->isVisible();
        const QPoint at = window->pos();
        if (wasVisible) window->hide();  // the manager reads the owner when the window maps
        window->windowHandle()->setTransientParent(owner);
        if (wasVisible) {
            window->move(at);
            window->show();
        }
    }
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // Where the window manager would put it, it may hang off the screen's edge: it opens over
    // the program, wholly on the screen.
    ui::CenterWindow(window, mainWindow_.data());
}

bool HelpInstance::showIndex()
{
    if (!available_) return false;
    HelpWindow* window = ensureWindow();
    window->showIndex();
    present(window);
    return true;
}

// Walks from the widget outwards and takes the first number that has a panel. At each level the
// "helpPanel" property comes before the object name, so a control named "5402" without the
// property gets panel 5402 if the file has it, and otherwise its parent is tried.
int HelpInstance::panelFor(QWidget* widget) const
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        bool ok = false;
        const QVariant property = w->property("helpPanel");
        int id = property.isValid() ? property.toInt(&ok) : -1;
        if (ok && file_.panel(id) != nullptr) return id;
        id = w->objectName().toInt(&ok);
        if (ok && file_.panel(id) != nullptr) return id;
    }
    return -1;
}

bool HelpInstance::showHelpFor(QWidget* widget)
{
    const int id = panelFor(widget);
    // Zero is a valid panel id; only -1 means that none was found.
    return id >= 0 && showPanel(id);
}

void HelpInstance::install(QWidget* mainWindow)
{
    mainWindow_ = mainWindow;
    // A "helpPanel" the window already carries is kept.
    if (mainWindow != nullptr && !mainWindow->property("helpPanel").isValid())
        mainWindow->setProperty("helpPanel", HELP_MAIN_PANEL);
    // A second call changes the main window but does not install the filter again.
    if (!installed_ && qApp != nullptr) {
        qApp->installEventFilter(this);
        installed_ = true;
    }
}

bool HelpInstance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && available_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, but F1 with Shift, Ctrl or Alt is left to the program.
        if (key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == 0) {
            // The window system hands the key to a QWindow first; then the focus widget counts.
            QWidget* focus = qobject_cast<QWidget*>(watched);
            if (focus == nullptr) focus = QApplication::focusWidget();
            if (focus == nullptr) focus = QApplication::activeWindow();
            showHelpFor(focus);
            // The key is consumed even when no panel fits, so the same press does not go on from
            // the QWindow to the widget and ask twice.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace shell
