// The help file VDL.HLP, the help instance that finds and loads it, and the help window.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace shell {

// Panel 0: help for help; 1: the program's overview; 6001: keys help.
constexpr int HELP_FOR_HELP_PANEL = 0;
constexpr int HELP_MAIN_PANEL = 1;
constexpr int HELP_KEYS_PANEL = 6001;

struct HelpPanel {
    int id = 0;
    QString title;
    QString body;  // HTML
};

// VDL.HLP is UTF-8 text in lines ending in LF (a CR before the LF is dropped):
//   line 1            "VDLHLP 1"; anything else means the file is damaged
//   "@panel ID"       starts a panel; ID is a decimal number 0..99999999 and nothing else
//   "@title TEXT"     the first one in a panel is its title; a later one is body text
//   any other line    HTML body of the current panel
// Lines before the first "@panel" are comments. A panel whose id is not valid is skipped with
// its lines, and so is a second panel of an id already read.
class HelpFile {
public:
    enum class Status { Ok, NotFound, Damaged };

    Status load(const std::string& path);
    // False, leaving no panels, when the header is missing.
    bool parse(const QByteArray& data);

    const HelpPanel* panel(int id) const;
    const std::map<int, HelpPanel>& panels() const { return panels_; }

private:
    std::map<int, HelpPanel> panels_;
};

// Top-level browser of panels; links "panel:ID" lead to other panels, with Back and Forward.
class HelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpWindow(const HelpFile& file);

    // False, showing nothing new, when the file has no such panel.
    bool showPanel(int id);
    // A generated panel listing every panel by title.
    void showIndex();
    int currentPanel() const { return current_; }

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void onSourceChanged(const QUrl& url);
    void onAnchorClicked(const QUrl& url);

    const HelpFile& file_;
    int current_ = -1;
};

// One help instance: created from the directories to search for VDL.HLP (the data directory
// first, then the help search path). When no file is found it shows "Help Not Available",
// when the file found is damaged "Help Terminated Due to Error", and runs without help.
class HelpInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "VDL.HLP";

    explicit HelpInstance(const std::vector<std::string>& searchDirectories,
                          QWidget* messageOwner = nullptr);
    ~HelpInstance() override;

    bool available() const { return available_; }
    const std::string& path() const { return path_; }
    const HelpFile& file() const { return file_; }

    bool showPanel(int id);
    bool showKeysHelp() { return showPanel(HELP_KEYS_PANEL); }
    bool showIndex();
    // Extended help: the panel of `widget` or of its nearest parent that has one.
    bool showHelpFor(QWidget* widget);

    // The panel of the first of `widget` and its parents whose "helpPanel" property or numeric
    // objectName names a panel of the file; -1 when none does.
    int panelFor(QWidget* widget) const;

    // F1 anywhere in the application shows the extended help of the focused widget;
    // `mainWindow` answers with the overview panel when nothing nearer has a panel.
    void install(QWidget* mainWindow);

    // Null until a panel was shown.
    HelpWindow* window() const { return window_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpWindow* ensureWindow();
    // Shows the window, placed over the main window when it opens.
    void present(HelpWindow* window);

    HelpFile file_;
    std::string path_;
    bool available_ = false;
    bool installed_ = false;
    std::unique_ptr<HelpWindow> window_;
    QPointer<QWidget> mainWindow_;
};

}  // namespace shell
