// The wait pointer: an override cursor on the GUI thread for as long as OperationBusy is set.
#pragma once
#include <QObject>

namespace ui {

class BusyPointer : public QObject {
    Q_OBJECT
public:
    // Becomes the program's busy pointer (GUI thread); it follows OperationBusy whenever the
    // flag changes through SetOperationBusy and whenever sync() is called.
    explicit BusyPointer(QObject* parent = nullptr);
    ~BusyPointer() override;

    void sync();
    bool isShowing() const { return showing_; }

    // GUI thread only: syncs the program's busy pointer, if there is one.
    static void syncInstance();

private:
    bool showing_ = false;
};


}  // namespace ui
