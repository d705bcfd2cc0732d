/*
 * Shows a message box from whichever thread asks and returns the id of the button pressed.
 * MessageBox::show first offers the request to an installed responder, then runs the box directly
 * on the GUI thread, or posts it to the program inbox and waits when called from a worker. Where
 * no box can be shown or the wait fails, the answer is the one Esc would give. The responder slot
 * is shared by the threads and is read and swapped only under its mutex. ScopedMessageBoxResponder
 * fills that slot for its lifetime, records the requests and puts the former responder back.
 */
#include "ui/MessageBox.h"
#include "ui/DialogSupport.h"

#include "core/GuiInbox.h"
#include "resources/VDL.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <memory>
#include <mutex>

namespace ui {
namespace {

// A function-local static is built on first use, and by one thread only, so the lock is ready
// however early show or setResponder is called.
std::mutex& ResponderMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a bare reference: hold ResponderMutex for as long as it is used.
MessageBox::Responder& ResponderSlot()
{
    static MessageBox::Responder responder;
    return responder;
}

QMessageBox::StandardButtons QtButtons(MessageBox::Buttons buttons)
{
    switch (buttons) {
    case MessageBox::Buttons::Ok: return QMessageBox::Ok;
    case MessageBox::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBox::Buttons::Cancel: return QMessageBox::Cancel;
    case MessageBox::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageBox::Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageBox::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageBox::Buttons::YesYesToAllNoCancel:
        return QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumeration; the cases above cover each named one.
    return QMessageBox::Ok;
}

QMessageBox::Icon QtIcon(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::None: return QMessageBox::NoIcon;
    case MessageBox::Icon::Information: return QMessageBox::Information;
    case MessageBox::Icon::Warning: return QMessageBox::Warning;
    case MessageBox::Icon::Error: return QMessageBox::Critical;
    case MessageBox::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A box closed without a button (window manager close) answers like Esc would.
int EscapeAnswer(MessageBox::Buttons buttons)
{
    switch (buttons) {
    case MessageBox::Buttons::Ok: return vdl::MBID_OK;
    case MessageBox::Buttons::YesNo: return vdl::MBID_NO;
    default: return vdl::MBID_CANCEL;
    }
}

// Takes what exec() returned; a result that is none of these buttons counts as a box closed
// without an answer.
int ButtonId(int standardButton, MessageBox::Buttons buttons)
{
    switch (standardButton) {
    case QMessageBox::Ok: return vdl::MBID_OK;
    case QMessageBox::Cancel: return vdl::MBID_CANCEL;
    case QMessageBox::Retry: return vdl::MBID_RETRY;
    case QMessageBox::Yes: return vdl::MBID_YES;
    case QMessageBox::YesToAll: return vdl::MBID_YESTOALL;
    case QMessageBox::No: return vdl::MBID_NO;
    default: return EscapeAnswer(buttons);
    }
}

// Must run on the GUI thread, since it creates a widget; it returns once the box is closed.
int RunBox(QWidget* owner, const MessageBoxRequest& request)
{
    QMessageBox box(QtIcon(request.icon), request.title, request.text, QtButtons(request.buttons),
                    owner);
    box.setWindowModality(Qt::ApplicationModal);
    // A short text would make a box too narrow for its title, which the title bar then cuts.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int wide = TitleBarWidth(&box, request.title);
        // An empty item of zero height in a new last row, spanning the columns, forces the minimum
        // width without adding anything visible. The layout takes ownership of it.
        grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    // F1 inside the box finds its panel through this property.
    if (request.helpId != 0) box.setProperty("helpPanel", request.helpId);
    return ButtonId(box.exec(), request.buttons);
}

}  // namespace

int MessageBox::show(QWidget* owner, const QString& text, const QString& title, Buttons buttons,
                     Icon icon, int helpId)
{
    const MessageBoxRequest request{text, title, buttons, icon, helpId};
    Responder responder;
    {
        std::lock_guard lock(ResponderMutex());
        // Copied under the lock but called after it is released: the responder may then call show
        // or setResponder itself without deadlocking on this non-recursive mutex.
        responder = ResponderSlot();
    }
    if (responder) return responder(request);

    QCoreApplication* app = QCoreApplication::instance();
    // Widgets need a QApplication; with none, or with a plain QCoreApplication, the question is
    // answered without a box.
    if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr) return EscapeAnswer(buttons);
    if (QThread::currentThread() == app->thread()) return RunBox(owner, request);

    // From a worker: the box runs on the GUI thread through the program inbox. Shutdown
    // closes the inbox, which answers a box nobody will press like Esc.
    core::GuiInbox* inbox = core::GuiInbox::program();
    if (inbox == nullptr) return EscapeAnswer(buttons);
    // Shared with the posted function, so the int it writes to still exists even if this call has
    // already returned.
    auto answer = std::make_shared<int>(EscapeAnswer(buttons));
    // The owner travels as a QPointer, which turns null if the widget is destroyed before the box
    // runs; the box then has no owner. The request is copied for the same reason.
    const uint64_t ticket = inbox->post([owner = QPointer<QWidget>(owner), request, answer] {
        *answer = RunBox(owner.data(), request);
    });
    // After a failed wait *answer is not read, because nothing then orders that read against a
    // write on the GUI thread.
    if (!inbox->waitDone(ticket)) return EscapeAnswer(buttons);
    return *answer;
}

MessageBox::Responder MessageBox::setResponder(Responder responder)
{
    std::lock_guard lock(ResponderMutex());
    // The swap leaves the former responder in the parameter, which is returned so that the caller
    // can restore it. An empty one brings real boxes back.
    std::swap(ResponderSlot(), responder);
    return responder;
}

// The mutex guards the requests only. The answer is set before the responder is installed and not
// changed afterwards, so it is called without the lock.
struct ScopedMessageBoxResponder::State {
    mutable std::mutex mutex;
    std::vector<MessageBoxRequest> requests;
    MessageBox::Responder answer;
};

ScopedMessageBoxResponder::ScopedMessageBoxResponder(int answer)
    : ScopedMessageBoxResponder([answer](const MessageBoxRequest&) { return answer; })
{
}

ScopedMessageBoxResponder::ScopedMessageBoxResponder(MessageBox::Responder answer)
    : state_(std::make_shared<State>())
{
    // Has to come before setResponder, as another thread may call the responder as soon as it is
    // in place.
    state_->answer = std::move(answer);
    // The responder holds the state, so a call still running on a worker stays valid.
    previous_ = MessageBox::setResponder([state = state_](const MessageBoxRequest& request) {
        {
            std::lock_guard lock(state->mutex);
            state->requests.push_back(request);
        }
        // Called outside the lock, so several threads can be in it at once and it may ask a
        // further question through show. A responder passed in must cope with such parallel calls.
        return state->answer(request);
    });
}

ScopedMessageBoxResponder::~ScopedMessageBoxResponder()
{
    // Puts back what was in place at construction, so nested scopes must end in reverse order;
    // otherwise an ended scope's responder would be installed again.
    MessageBox::setResponder(std::move(previous_));
}

std::vector<MessageBoxRequest> ScopedMessageBoxResponder::requests() const
{
    std::lock_guard lock(state_->mutex);
    // Returns a copy made under the lock, which later requests do not change.
    return state_->requests;
}

size_t ScopedMessageBoxResponder::count() const
{
    std::lock_guard lock(state_->mutex);
    return state_->requests.size();
}

}  // namespace ui
