/*
 * Runs the modal settings notebook of one viewer, with the setup record as the meeting point.
 * Colours go from the spin buttons to the sample and, on Apply, into the setup store, which tells
 * the open viewers. The font goes the other way round: the button sends a command to the viewer,
 * its font dialog writes the setup, and fontChanged makes the notebook read the new font back.
 * Controls are named before the first status line is chosen, since that choice depends on the
 * names.
 */
#include "viewer/ViewerSettings.h"

#include "viewer/ViewerWindow.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "resources/VDL.h"
#include "resources/CommandIds.h"
#include "ui/DialogSupport.h"
#include "ui/PmGeometry.h"
#include "ui/SetupColors.h"
#include "ui/WindowText.h"

#include "ui_ViewerSettingsDialog.h"

#include <QDialog>
#include <QPointer>

namespace viewer {

namespace {

// The tabs' status lines, by page.
const char* StatusText(const QWidget* page)
{
    // The page's object name is taken as its number; toInt gives 0 for text that is no number.
    switch (page->objectName().toInt()) {
    case vdl::PAGE_VIEWER_COVER: return "Cover Page";
    case vdl::PAGE_VIEWER_COLOR: return "Color Options Page";
    case vdl::PAGE_VIEWER_FONT: return "Font Options Page";
    default: return "";
    }
}

// The Color page: the spin buttons compose a colour shown on the sample as foreground or
// background; Apply stores it in that slot and gives it to every viewer.
class ColorPage {
public:
    explicit ColorPage(Ui::ViewerSettingsDialog& form) : form_(form)
    {
        form_.background_7895->setChecked(true);
        load();
        for (QSpinBox* spin : {form_.red_7891, form_.green_7892, form_.blue_7893})
            QObject::connect(spin, &QSpinBox::valueChanged, spin, [this] { showComposed(); });
        for (QRadioButton* radio : {form_.foreground_7896, form_.background_7895})
            QObject::connect(radio, &QRadioButton::clicked, radio, [this] { load(); });
        QObject::connect(form_.apply_1, &QPushButton::clicked, form_.apply_1, [this] { apply(); });
    }

private:
    // One pointer to member serves both load and apply, so they cannot disagree on the slot being
    // edited.
    core::Rgb2 core::SetupRecord::*slot() const
    {
        return form_.foreground_7896->isChecked() ? &core::SetupRecord::ViewerForeground : &core::SetupRecord::ViewerBackground;
    }
    QColor composed() const { return QColor(form_.red_7891->value(), form_.green_7892->value(), form_.blue_7893->value()); }

    // The stored colour of the checked slot into the spin buttons; the sample shows both.
    void load()
    {
        // Both colours are read again, so changing slots drops a colour composed but not applied:
        // a red tried as foreground is gone from the sample once the background button is clicked.
        const core::SetupRecord& setup = core::TheProgram().setup;
        foreground_ = ui::ToQColor(setup.ViewerForeground);
        background_ = ui::ToQColor(setup.ViewerBackground);
        const QColor stored = ui::ToQColor(setup.*slot());
        // Each setValue emits valueChanged on its own. Going from 0,0,0 to 255,255,255,
        // showComposed would otherwise paint 255,0,0 after the first call.
        loading_ = true;
        form_.red_7891->setValue(stored.red());
        form_.green_7892->setValue(stored.green());
        form_.blue_7893->setValue(stored.blue());
        loading_ = false;
        paintSample();
    }
    void showComposed()
    {
        if (loading_) return;
        (form_.foreground_7896->isChecked() ? foreground_ : background_) = composed();
        paintSample();
    }
    void paintSample()
    {
        QPalette palette = form_.sample_7894->palette();
        palette.setColor(QPalette::WindowText, foreground_);
        palette.setColor(QPalette::Window, background_);
        form_.sample_7894->setPalette(palette);
    }
    void apply()
    {
        // Every viewer follows the setup's viewer colours.
        core::TheProgram().setupStore.set(slot(), ui::ToRgb2(composed()));
    }

    Ui::ViewerSettingsDialog& form_;
    QColor foreground_;
    QColor background_;
    bool loading_ = false;
};

void ShowViewerFont(QLineEdit* field)
{
    const QString text = ui::PresFontText(core::TheProgram().setup.ViewerFont);
    field->setText(text);
    ui::SetPresFont(field, text);
}

}  // namespace

void RunViewerSettings(ViewerWindow& viewer)
{
    QDialog dialog(&viewer);
    Ui::ViewerSettingsDialog form;
    form.setupUi(&dialog);
    ui::NameControlsById(&dialog, vdl::DLG_SETTINGS);
    ui::ApplySetupFont(&dialog);
    ColorPage color(form);
    ShowViewerFont(form.font_7906);

    // currentChanged reports only later switches, so the first page's text is set by a direct
    // call.
    const auto showStatus = [&form] { form.statusLine->setText(QString::fromLatin1(StatusText(form.notebook_7851->currentWidget()))); };
    showStatus();
    QObject::connect(form.notebook_7851, &QTabWidget::currentChanged, &dialog, showStatus);
    // "Change..." asks the viewer, which owns the font dialog, and shows what it chose.
    QPointer<ViewerWindow> owner(&viewer);
    // Queued, so the click handler returns before the font dialog starts its own event loop.
    QObject::connect(form.change_7916, &QPushButton::clicked, &dialog, [owner] {
        QMetaObject::invokeMethod(owner, [owner] { if (owner) owner->command(vdl::CMD_CHANGE_MAIN_FONT); },
                                  Qt::QueuedConnection);
    });
    // The dialog as context ends the connection with it; a later font change cannot reach the
    // form, which lives on this stack.
    QObject::connect(&viewer, &ViewerWindow::fontChanged, &dialog, [&form] { ShowViewerFont(form.font_7906); });
    dialog.adjustSize();
    ui::CenterWindow(&dialog, shell::MainWindow::instance());
    dialog.exec();
}

}  // namespace viewer
