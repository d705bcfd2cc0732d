// The info bar at the bottom of the main window: an information panel (toolbar function,
// drive data, date and time) and a message panel that operations write progress texts into.
#pragma once
#include "resources/VDL.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace platform {
struct NationalSettings;
}

namespace shell {

// Controls of the two panels; every control's objectName is its id.
enum InfoBarId : int {
    INFOBAR_WINDOW = vdl::ID_INFOBAR,
    IB_TOOLBAR_VALUE = 7791,
    IB_TOOLBAR_LABEL = 7792,
    IB_DRIVE_VALUE = 7793,
    IB_DRIVE_LABEL = 7794,
    IB_LABEL_VALUE = 7795,
    IB_LABEL_LABEL = 7796,
    IB_TOTAL_VALUE = 7797,
    IB_TOTAL_LABEL = 7798,
    IB_FREE_VALUE = 7799,
    IB_FREE_LABEL = 7800,
    IB_USED_VALUE = 7801,
    IB_USED_LABEL = 7802,
    IB_DATE_VALUE = 7803,
    IB_DATE_LABEL = 7804,
    IB_TIME_VALUE = 7805,
    IB_TIME_LABEL = 7806,
    IB_STATUS_BUTTON = 7811,  // message panel: clears the message
    IB_MSG_BUTTON = 7812,     // information panel: switches to the message panel
    IB_MESSAGE = 7812,        // message panel: the message text
    IB_INFO_BUTTON = 7813,    // message panel: back to the information panel
    IB_STOP_BUTTON = 7814,    // message panel: aborts the running request (shown while one runs)
};

class InfoBar : public QWidget {
    Q_OBJECT
public:
    explicit InfoBar(QWidget* parent = nullptr);
    ~InfoBar() override;

    // Value fields 7791..7805, and 7812 for the message text.
    void setField(int id, const QString& text);
    QString field(int id) const;

    void setDriveInfo(const QString& drive, const QString& label, uint64_t total, uint64_t free,
                      uint64_t used);
    void showTimeOfDay(const std::string& time, const std::string& date);
    // Takes the local time and writes both fields; an unknown date order keeps the old date.
    void refreshTimeOfDay(bool clock24, const platform::NationalSettings& national);

    // Switches to the message panel and shows text there.
    void showMessage(const QString& text);
    void showInformation();
    bool isMessageMode() const;
    // The Stop button beside the message, shown while a request runs; showing it switches to
    // the message panel. A click asks for Abort (4100) through commandRequested.
    void setStopVisible(bool visible);

    // The bar may be narrower than its row of fields: the fields on the right are clipped.
    QSize minimumSizeHint() const override;

    // The bar that SetInfoBarMessage writes to (GUI thread only). The bar unregisters itself
    // when destroyed.
    static void setInstance(InfoBar* bar);
    static InfoBar* instance();

signals:
    void commandRequested(int id);  // "Time": toggle the clock (1013); "Stop": Abort (4100)
    void messageShown(const QString& text);  // each text showMessage puts up
    void driveInfoRequested();      // "Label", "Total/Free/Used Space": refresh the drive data

private:
    QPushButton* addLabel(QWidget* panel, int id, const QString& text);
    QLabel* addValue(QWidget* panel, int id, int widthChars);
    QLabel* valueLabel(int id) const;

    QStackedLayout* stack_ = nullptr;
    QWidget* infoPanel_ = nullptr;
    QWidget* messagePanel_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* stop_ = nullptr;
};

// Shows text in the program's info bar, switching it to message mode. Callable from any
// thread: the text is handed to the GUI thread, the caller does not wait.
void SetInfoBarMessage(const QString& text);

}  // namespace shell
