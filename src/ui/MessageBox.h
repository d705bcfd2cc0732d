// Message boxes that answer with the system's button ids, callable from any thread.
#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace ui {

struct MessageBoxRequest;

class MessageBox {
public:
    enum class Buttons { Ok, OkCancel, Cancel, YesNo, RetryCancel, YesNoCancel, YesYesToAllNoCancel };
    enum class Icon { None, Information, Warning, Error, Question };
    using Responder = std::function<int(const MessageBoxRequest&)>;

    // Application-modal box owned by `owner` (nullptr: the desktop). Returns vdl::MBID_* of the
    // button pressed. From a worker thread the box runs on the GUI thread (without an owner
    // that is gone by then) and this call blocks until it is answered, or until shutdown
    // closes the program inbox: the answer is then the one Esc gives (Cancel, No, OK).
    static int show(QWidget* owner, const QString& text, const QString& title, Buttons buttons,
                    Icon icon, int helpId = 0);

    // Test seam: while a responder is set no box is shown; the responder answers instead. It is
    // called on the thread that calls show(). Returns the responder it replaces.
    static Responder setResponder(Responder responder);
};

struct MessageBoxRequest {
    QString text;
    QString title;
    MessageBox::Buttons buttons = MessageBox::Buttons::Ok;
    MessageBox::Icon icon = MessageBox::Icon::None;
    int helpId = 0;
};

// Installs a responder for its lifetime and records every request, for tests. Safe to be
// answered from several threads at once.
class ScopedMessageBoxResponder {
public:
    explicit ScopedMessageBoxResponder(int answer);
    explicit ScopedMessageBoxResponder(MessageBox::Responder answer);
    ~ScopedMessageBoxResponder();
    ScopedMessageBoxResponder(const ScopedMessageBoxResponder&) = delete;
    ScopedMessageBoxResponder& operator=(const ScopedMessageBoxResponder&) = delete;

    std::vector<MessageBoxRequest> requests() const;
    size_t count() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    MessageBox::Responder previous_;
};

}  // namespace ui
