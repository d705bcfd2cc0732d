/*
 * Edits the search mask and the two attribute switches in a modal dialog that starts from the
 * setup. Callers get only 0 or 1, and OpenFindWindow later reads the mask and bits from the setup,
 * so OK has to store them before it accepts.
 */
#include "viewer/FindDialog.h"

#include "core/Program.h"
#include "resources/VDL.h"
#include "shell/MainWindow.h"
#include "ui/DialogSupport.h"
#include "ui/MessageBox.h"
#include "ui/PmGeometry.h"
#include "ui_FindDialog.h"

#include <QDialog>

namespace viewer {

namespace {

// FindSpec's field in VDL.VDL is 256 bytes with its terminator; the entry's limit counts
// characters, which a mask in another script exceeds in bytes long before.
constexpr std::size_t kMaskBytes = 255;

}  // namespace

int RunFindDialog(QWidget* owner)
{
    QDialog dialog(owner);
    Ui::FindDialog form;
    form.setupUi(&dialog);
    ui::NameControlsById(&dialog, vdl::DLG_FIND);
    ui::ApplySetupFont(&dialog);
    dialog.adjustSize();
    ui::CenterWindow(&dialog, shell::MainWindow::instance());

    const core::SetupRecord& setup = core::TheProgram().setup;
    ui::BytesEntry mask(form.mask_5854);
    mask.setBytes(setup.FindSpec);
    form.mask_5854->selectAll();
    form.mask_5854->setFocus();
    form.system_5851->setChecked(setup.FindAttributes & kFindSystem);
    form.hidden_5852->setChecked(setup.FindAttributes & kFindHidden);

    QObject::connect(form.cancel_2, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Capturing the locals by reference works because exec() below blocks until the dialog closes,
    // so they outlive each click.
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, [&] {
        const std::string bytes = mask.bytes();
        // Counted in bytes, without the terminator: 255 pass, 256 are refused and the setup stays
        // as it was.
        if (bytes.size() > kMaskBytes) {
            ui::MessageBox::show(&dialog,
                                 QObject::tr("The mask is %1 bytes long: at most %2 bytes can be remembered.")
                                     .arg(bytes.size())
                                     .arg(kMaskBytes),
                                 QObject::tr("Vandrel - Find"), ui::MessageBox::Buttons::Ok, ui::MessageBox::Icon::Warning);
            form.mask_5854->setFocus();
            return;
        }
        core::TheProgram().setupStore.update([&](core::SetupRecord& r) {
            r.FindSpec = bytes;
            // Replaces the whole field: both switches on give 0x04 | 0x02 = 0x06, and other bits
            // are dropped.
            r.FindAttributes = (form.system_5851->isChecked() ? kFindSystem : 0) | (form.hidden_5852->isChecked() ? kFindHidden : 0);
        });
        dialog.accept();
    });
    // Closing with Esc also counts as rejected and gives 1, so FindWithDialog opens no result
    // window.
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

}  // namespace viewer
