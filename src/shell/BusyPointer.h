// The wait pointer: an override cursor on the GUI thread for as long as OperationBusy is set.
#pragma once
#include <QObject>
#include <QTimer>

namespace shell {

class BusyPointer : public QObject {
    Q_OBJECT
public:
    // Becomes the program's busy pointer; it follows OperationBusy by polling, whoever sets the
    // flag, and at once whenever sync() is called.
    explicit BusyPointer(QObject* parent = nullptr, int pollMilliseconds = 50);
    ~BusyPointer() override;

    void sync();
    bool isShowing() const { return showing_; }

    // GUI thread only: syncs the program's busy pointer, if there is one.
    static void syncInstance();

private:
    QTimer poll_;
    bool showing_ = false;
};

}  // namespace shell
