// A stand-in for the text view: shows up to the first MiB of the file in a plain-text editor
// and searches it synchronously.
#include "viewer/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace viewer {

struct TextView::State {
    QPlainTextEdit* edit = nullptr;
    std::string path;
    std::uint64_t size = 0;
};

namespace {
constexpr qsizetype kShownBytes = 1 << 20;
}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent), state_(std::make_unique<State>())
{
    state_->edit = new QPlainTextEdit(viewport());
    auto* fill = new QVBoxLayout(viewport());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(state_->edit);
    state_->edit->setReadOnly(true);
    state_->edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusProxy(state_->edit);
}

TextView::~TextView() = default;

bool TextView::open(const std::string& path, int* error)
{
    state_->path = path;
    state_->size = 0;
    state_->edit->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    QByteArray bytes(kShownBytes, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0 || (filled += n) == bytes.size()) break;
    }
    ::close(fd);
    bytes.truncate(filled);
    state_->size = static_cast<std::uint64_t>(filled);
    state_->edit->setPlainText(QString::fromUtf8(bytes));
    return true;
}

void TextView::openBytes(QByteArray bytes)
{
    state_->path.clear();
    state_->size = static_cast<std::uint64_t>(bytes.size());
    state_->edit->setPlainText(QString::fromUtf8(bytes));
}

const std::string& TextView::path() const { return state_->path; }
std::uint64_t TextView::fileSize() const { return state_->size; }

void TextView::setColors(const QColor& foreground, const QColor& background)
{
    QPalette palette = state_->edit->palette();
    palette.setColor(QPalette::Text, foreground);
    palette.setColor(QPalette::Base, background);
    state_->edit->setPalette(palette);
}

void TextView::startSearch(const QByteArray& text, bool caseSensitive)
{
    const QTextDocument::FindFlags flags = caseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags{};
    const bool found = state_->edit->find(QString::fromUtf8(text), flags);
    QMetaObject::invokeMethod(this, [this, found] { emit searchFinished(found); }, Qt::QueuedConnection);
}

void TextView::stopSearch() {}
bool TextView::isSearching() const { return false; }

QString TextView::selectedText() const { return state_->edit->textCursor().selectedText(); }

void TextView::copySelection() const { QApplication::clipboard()->setText(selectedText()); }

}  // namespace viewer
