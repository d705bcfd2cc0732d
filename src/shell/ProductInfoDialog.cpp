#include "shell/ProductInfoDialog.h"

#include "core/ServiceThread.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "resources/VDL.h"
#include "ui/DialogSupport.h"
#include "ui/PmGeometry.h"

namespace shell {
namespace {

constexpr int ITEM_CAPTION = 5703;  // the program name, a sunken caption
constexpr int ITEM_FRAME = 5702;    // raised frame around the texts

// The id becomes the object name as decimal text, so a label can be found by its number, 5703 as
// "5703".
QLabel* AddText(QLayout* layout, QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return label;
}

}  // namespace

ProductInfoDialog::ProductInfoDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(vdl::DLG_PRODUCT_INFO));
    // F1 in the dialog shows what to include when reporting a problem.
    setProperty("helpPanel", vdl::HELP_SUPPORT_INFO);
    setWindowTitle(tr("Vandrel - Product information"));
    setModal(false);

    auto* outer = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QString::number(ITEM_FRAME));
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* texts = new QVBoxLayout(frame);
    QLabel* caption = AddText(texts, frame, ITEM_CAPTION, tr("Vandrel"));
    caption->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caption->setAutoFillBackground(true);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::Window, QColor(204, 204, 204));
    caption->setPalette(palette);
    AddText(texts, frame, vdl::ITEM_VERSION, tr("Version 02  Release 02 Modification 11"));
    AddText(texts, frame, vdl::ITEM_RELEASE_DATE, tr("Release Date: 12/14/94"));
    outer->addWidget(frame);

    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QString::number(vdl::MBID_OK));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
}

ProductInfoDialog* ProductInfoDialog::showModeless(QWidget* center)
{
    auto* dialog = new ProductInfoDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->adjustSize();
    ui::FitTitle(dialog);  // the texts alone would cut the title
    ui::CenterWindow(dialog, center);  // also shows and activates it
    return dialog;
}

// With zero or a negative time no timer is started and the dialog stays until it is closed by
// hand. The timer needs a running event loop in the calling thread.
ProductInfoDialog* ProductInfoDialog::showLogo(int milliseconds, QWidget* center)
{
    ProductInfoDialog* dialog = showModeless(center);
    if (milliseconds > 0) {
        // OK may have closed (and deleted) the dialog before the time is up.
        QTimer::singleShot(milliseconds, [logo = QPointer<ProductInfoDialog>(dialog)] {
            if (logo) logo->close();
        });
    }
    return dialog;
}

// The result is that of the post, not of the showing, which happens later. If `center` is
// destroyed in between, the guarded pointer yields null and showLogo gets no window to centre on.
bool PostShowLogo(core::ServiceThread& service, int milliseconds, QWidget* center)
{
    // The dialog is a widget, so the service thread only asks the GUI thread to show it.
    return service.post(vdl::SM_SHOWLOGO, nullptr,
                        [milliseconds, center = QPointer<QWidget>(center)](core::ServiceContext& context) {
                            context.deliver([milliseconds, center] {
                                ProductInfoDialog::showLogo(milliseconds, center.data());
                            });
                        });
}

}  // namespace shell
