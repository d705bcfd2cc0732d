#pragma once
// Shows one file of any size: the file is mapped (or read in pieces) on demand and its lines
// are indexed on a worker as the user scrolls or jumps, so opening never waits for the whole
// file and memory stays small. Bytes that are not valid UTF-8 show as U+FFFD, tabs expand to
// the next multiple of eight columns. Searching runs on a worker from the cursor on.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

namespace viewer {

class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // Opens the file (any size, also empty). False with the errno in *error when it cannot
    // be opened; the view then stays empty. Never blocks on more than the open and one map.
    bool open(const std::string& path, int* error);
    // The bytes of an archive member read elsewhere (the seam for archive views).
    void openBytes(QByteArray bytes);
    const std::string& path() const;
    std::uint64_t fileSize() const;

    void setColors(const QColor& foreground, const QColor& background);
    // The font is the widget's font (setFont); the view re-lays itself out on a change.

    // Search for the bytes from just after the cursor (or the current match) to the end of
    // the file; case-blind compares ASCII letters and UTF-8 letters without case. Runs on a
    // worker; searchFinished reports the outcome, the match is then selected and shown.
    void startSearch(const QByteArray& text, bool caseSensitive);
    void stopSearch();  // Esc while searching does the same
    bool isSearching() const;

    QString selectedText() const;
    void copySelection() const;  // Ctrl+C, Ctrl+Insert

signals:
    void searchFinished(bool found);
    // Position, indexing and search progress for the window's status line.
    void statusChanged(const QString& text);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace viewer
