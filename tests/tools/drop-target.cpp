// vandrel-drop-target: a program of its own that takes drops, for the tests that drag out of
// Vandrel under a real X server. One window titled "Drop Target", filled with one colour, that
// accepts what it is offered; each line it prints on standard output says what reached it:
//   ready <x> <y> <width> <height>   the window is on the screen there (global coordinates)
//   over <action>                    a drag over the window, the action it proposes; printed once
//                                    the answer has gone back to the dragging program
//   drop <action> <hex>              a drop: its action and the text/uri-list bytes in hex
// Actions are copy, move, link or ignore. Arguments: the window's x and y.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

const char* ActionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "ignore";
    }
}

void Say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class DropTarget : public QWidget {
public:
    DropTarget()
    {
        setWindowTitle(QStringLiteral("Drop Target"));
        setAcceptDrops(true);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
        setPalette(p);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { answer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { answer(event); }
    void dropEvent(QDropEvent* event) override
    {
        event->acceptProposedAction();
        Say(QByteArray("drop ") + ActionName(event->dropAction()) + ' ' +
            event->mimeData()->data(QStringLiteral("text/uri-list")).toHex());
    }

private:
    void answer(QDragMoveEvent* event)
    {
        if (!event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) return event->ignore();
        event->acceptProposedAction();
        // The status goes back when this returns: whoever reads the line may drop at once.
        const QByteArray line = QByteArray("over ") + ActionName(event->proposedAction());
        QTimer::singleShot(0, this, [line] { Say(line); });
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DropTarget window;
    window.resize(400, 300);
    if (argc > 2) window.move(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    window.show();
    // Ready once the window can be seen (the window manager has mapped it).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        poll.stop();
        const QRect r(window.mapToGlobal(QPoint(0, 0)), window.size());
        Say(QByteArray("ready ") + QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + ' ' +
            QByteArray::number(r.width()) + ' ' + QByteArray::number(r.height()));
    });
    poll.start(10);
    return app.exec();
}
