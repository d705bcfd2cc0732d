// The end of the session from outside the program: the session manager's commit request at
// logout, SIGTERM and SIGHUP. Each closes the main window as closing it by hand does (VDL.VDL
// is saved as the save mode says) and ends the program.
#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace app {

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Installs the signal handlers; one instance at a time, on the GUI thread, after the
    // QApplication exists.
    SessionEnd();
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;
    // The session ended already: a signal answered inside a start-up message box, whose own
    // loop swallowed the quit, must not leave the main loop running without a main window.
    bool ended() const { return ended_; }

private:
    void endSession();
    void readSignalBytes();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool ended_ = false;
};

}  // namespace app
