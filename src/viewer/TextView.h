#pragma once
// Shows one file of any size: the file is mapped (or read in pieces) on demand and its lines
// are indexed on a worker as the user scrolls or jumps, so opening never waits for the whole
// file and memory stays small. Each byte that is not part of a valid UTF-8 sequence shows as
// one U+FFFD, other control characters than the tab as their visible symbols (copied as they
// are), tabs expand to the next multiple of eight columns; a line longer than 16 KiB
// continues on the next row. Searching runs on a worker, from the cursor or from the top.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

namespace viewer {

class TextSource;

class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // Opens the file (any size, also empty). False with the errno in *error when it cannot
    // be opened; the view then stays empty. Never blocks on more than the open and one map.
    bool open(const std::string& path, int* error);
    // Shows a file opened elsewhere (off the GUI thread, which must not wait for a dead mount).
    void openSource(const std::string& path, std::shared_ptr<const TextSource> source);
    // The bytes of an archive member read elsewhere (the seam for archive views).
    void openBytes(QByteArray bytes);
    const std::string& path() const;
    std::uint64_t fileSize() const;

    void setColors(const QColor& foreground, const QColor& background);
    // The font is the widget's font (setFont); the view re-lays itself out on a change. Text
    // stands in cells, so a proportional font shows as the system fixed font of its size.

    // Search for the bytes from just after the cursor (or the current match) to the end of
    // the file; case-blind compares ASCII letters and UTF-8 letters without case. Runs on a
    // worker; searchFinished reports the outcome, the match is then selected and shown.
    void startSearch(const QByteArray& text, bool caseSensitive);
    // The same over the whole text, from its first byte (the Search dialog's OK).
    void startSearchFromTop(const QByteArray& text, bool caseSensitive);
    // Esc while searching does the same; a stopped search reports no searchFinished.
    void stopSearch();
    bool isSearching() const;

    // Shift with the arrows, Page Up/Down and Home/End (Ctrl for the whole text) extends the
    // selection from the cursor, as a drag with the mouse does; Ctrl+A selects everything.
    QString selectedText() const;
    void copySelection() const;  // Ctrl+C, Ctrl+Insert
    void selectAll();

signals:
    void searchFinished(bool found);
    // Position, indexing and search progress for the window's status line.
    void statusChanged(const QString& text);

private:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    void searchFromOffset(std::uint64_t from, const QByteArray& text, bool caseSensitive);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace viewer
