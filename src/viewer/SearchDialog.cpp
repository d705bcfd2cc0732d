/*
 * Runs the search dialog modally while the view searches and reports back through searchFinished.
 * Text and case flag come from the shared last search and go back to it on OK, before the result
 * is known, so a failed or cancelled search is remembered too.
 */
#include "viewer/SearchDialog.h"

#include "viewer/TextView.h"
#include "shell/MainWindow.h"
#include "resources/VDL.h"
#include "ui/DialogSupport.h"
#include "ui/PmGeometry.h"

#include "ui_ViewerSearchDialog.h"

#include <QDialog>

namespace viewer {

SearchState& LastSearch()
{
    static SearchState last;
    return last;
}

bool RunSearchDialog(QWidget* owner, TextView* view)
{
    QDialog dialog(owner);
    Ui::ViewerSearchDialog form;
    form.setupUi(&dialog);
    ui::NameControlsById(&dialog, vdl::DLG_VIEWER_SEARCH);
    ui::ApplySetupFont(&dialog);
    SearchState& last = LastSearch();
    form.text_5402->setText(QString::fromStdString(last.text));
    form.text_5402->selectAll();
    form.case_2049->setChecked(last.caseSensitive);
    dialog.adjustSize();

    QObject::connect(form.cancel_2, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, [&] {
        if (view->isSearching()) return;
        last.text = form.text_5402->text().toStdString();
        last.caseSensitive = form.case_2049->isChecked();
        // Stays disabled until searchFinished, which keeps a second search from starting over the
        // running one.
        form.ok_1->setEnabled(false);
        view->startSearchFromTop(QByteArray::fromStdString(last.text), last.caseSensitive);
    });
    // The dialog is the context object, so this connection, whose lambda refers to locals, ends
    // with it.
    QObject::connect(view, &TextView::searchFinished, &dialog, [&](bool found) {
        form.ok_1->setEnabled(true);
        if (found) {
            dialog.accept();
            return;
        }
        form.text_5402->selectAll();
        form.text_5402->setFocus();
    });
    // Covers Escape and closing the window as well as Cancel.
    QObject::connect(&dialog, &QDialog::rejected, view, [view] { view->stopSearch(); });
    ui::CenterWindow(&dialog, shell::MainWindow::instance());
    form.text_5402->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace viewer
