// Product information dialog: shown from the Help menu and, for a while, as the start-up logo.
#pragma once
#include <QDialog>

namespace core {
class ServiceThread;
}

namespace shell {

class ProductInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProductInfoDialog(QWidget* parent = nullptr);

    // Opens a modeless dialog that deletes itself when closed, centred over `center` (nullptr:
    // the screen).
    static ProductInfoDialog* showModeless(QWidget* center);
    // The logo: showModeless(), then closed after `milliseconds` unless OK closed it first; 0 keeps it
    // until OK.
    static ProductInfoDialog* showLogo(int milliseconds, QWidget* center);
};

// SM_SHOWLOGO: the service thread asks the GUI thread to show the dialog as the logo, closed
// after `milliseconds`.
bool PostShowLogo(core::ServiceThread& service, int milliseconds, QWidget* center);

}  // namespace shell
