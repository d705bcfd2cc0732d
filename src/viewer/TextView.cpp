/*
 * Draws a text source as rows of equal cells and handles scrolling, selecting, copying and
 * searching in it. Positions are byte offsets rather than row numbers, so the view can show and
 * scroll a text before its rows are counted. One background job counts the rows and another
 * searches; both hand closures to the GUI thread through the inbox, where generation numbers drop
 * what belongs to a replaced text or search. Row scrolling and caret moves end in moved(), which
 * brings the bars, the viewport and the status up to date.
 */
#include "viewer/TextView.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "core/GuiInbox.h"
#include "core/Job.h"
#include "viewer/MappedRead.h"
#include "viewer/TextDecoding.h"
#include "viewer/TextRows.h"
#include "viewer/TextSearch.h"
#include "viewer/TextSource.h"

namespace viewer {

namespace {

using Clock = std::chrono::steady_clock;
// The counting job looks for a cancel once per step, so this also bounds how long it runs on after
// one.
constexpr std::uint64_t kIndexStep = 4u << 20;
// Workers report no more often than this, apart from their final result, so that a fast scan does
// not flood the inbox.
constexpr auto kReportEvery = std::chrono::milliseconds(50);
// The scroll bar counts rows while they fit in an int with room to spare, else bytes scaled.
constexpr std::uint64_t kBarUnits = std::uint64_t(1) << 30;
// The text starts this far right of the viewport's edge, so that it does not touch the frame.
constexpr double kLeftMargin = 3;
// A selection copied out is cut at this size (a mouse drag can span a whole file).
constexpr std::uint64_t kLongestCopy = std::uint64_t(64) << 20;

// Control characters other than the tab are drawn as their visible symbols.
char32_t Shown(char32_t ch)
{
    // The symbols from U+2400 on stand in the order of the codes: 0x0D is drawn as U+240D.
    if (ch < 0x20) return 0x2400 + ch;
    if (ch == 0x7F) return 0x2421;
    return ch;
}

QString Percent(std::uint64_t part, std::uint64_t whole)
{
    // An empty whole counts as done, 100%, which also avoids a division by zero.
    return QString::number(whole ? int(part * 100 / whole) : 100) + QLatin1Char('%');
}

}  // namespace

// What the view knows, used on the GUI thread only. The jobs take copies of what they need, such
// as the source pointer and the start offset, and reach this struct through handOver(); that is
// why nothing here, the scratch buffers included, has a lock.
struct TextView::State {
    TextView* view;
    core::GuiInbox* inbox = nullptr;
    // Cleared when the view goes: what workers hand over afterwards is dropped.
    std::shared_ptr<TextView*> alive;

    std::string path;
    std::shared_ptr<const TextSource> source;
    RowIndex index;
    std::uint64_t generation = 0;  // one per opened text
    std::shared_ptr<core::Job> indexJob;  // counting the rows

    bool searching = false;
    // Raised by stopSearching(), so that a closure still queued from the former search is known as
    // stale although the text, and with it `generation`, is the same.
    std::uint64_t searchGeneration = 0;
    std::shared_ptr<core::Job> searchJob;
    std::uint64_t searchedTo = 0, searchFrom = 0;

    // Has to be a row start, because next() and the painter take it as one.
    std::uint64_t top = 0;       // start of the first row shown
    std::uint64_t column = 0;    // first column shown
    // Only grows until another text is opened, so the horizontal range does not shrink again as
    // wide rows scroll out of sight.
    std::uint64_t widest = 0;    // widest row seen, in columns
    std::uint64_t cursor = 0;    // where a search starts
    // The anchor is the fixed end and the caret the free one, which may lie before the anchor.
    // Equal values mean no selection.
    std::uint64_t anchor = 0, caret = 0;  // the selection, in bytes
    bool dragging = false;
    std::optional<std::uint64_t> wantedColumn;  // kept through moves up and down
    int wheelRows = 0, wheelColumns = 0;  // wheel turns short of a row
    // Set while updateBars() writes the bars. Their valueChanged signals would otherwise come back
    // as scrolling by the user and change `top` or `column`.
    bool settingBars = false;

    QColor foreground, background;
    QString lastStatus;
    mutable ReadBuffer scratch;
    // Holds the bytes behind the views that rowBytes() returns. The next rowBytes() overwrites
    // them, as do showRange() and selectedText(), so two rows cannot be held at once.
    mutable std::string rowScratch;

    std::uint64_t size() const { return source ? source->size() : 0; }
    bool hasSelection() const { return anchor != caret; }
    std::uint64_t selectionStart() const { return std::min(anchor, caret); }
    std::uint64_t selectionEnd() const { return std::max(anchor, caret); }

    // Text stands in cells of one width, so a proportional font would show spaced out: it is
    // replaced by the system's fixed-pitch font of the same size and weight. The cell's size
    // is measured once per font: the row walks ask for it at every step.
    mutable QFont cellFontFor, cellFontCached;
    mutable double cellHeight = 1, cellAdvance = 1;
    mutable bool cellFixed = true;
    const QFont& cellFont() const
    {
        if (cellFontFor != view->font() || cellFontCached == QFont()) {
            cellFontFor = view->font();
            cellFontCached = cellFontFor;
            if (!QFontInfo(cellFontFor).fixedPitch()) {
                cellFontCached = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                // A QFont is sized either in points or in pixels and gives -1 for the other, so
                // whichever is set is carried over.
                if (cellFontFor.pointSizeF() > 0) cellFontCached.setPointSizeF(cellFontFor.pointSizeF());
                else if (cellFontFor.pixelSize() > 0) cellFontCached.setPixelSize(cellFontFor.pixelSize());
                cellFontCached.setWeight(cellFontFor.weight());
                cellFontCached.setItalic(cellFontFor.italic());
            }
            const QFontMetricsF metrics(cellFontCached);
            // Asked again because the system's font may turn out proportional too. The cell then
            // takes the width of a W, to give wide letters room, and paint() draws cell by cell.
            cellFixed = QFontInfo(cellFontCached).fixedPitch();
            // Both measures are kept at 1 or more because rows and columns are found by dividing
            // by them.
            cellHeight = std::max(1.0, std::ceil(metrics.lineSpacing()));
            cellAdvance = std::max(1.0, metrics.horizontalAdvance(cellFixed ? QLatin1Char('0') : QLatin1Char('W')));
        }
        return cellFontCached;
    }
    double lineHeight() const
    {
        cellFont();
        return cellHeight;
    }
    double cellWidth() const
    {
        cellFont();
        return cellAdvance;
    }
    // Counts whole rows: a viewport 205 high with rows of 20 has 10, while paint() draws an
    // eleventh that is cut off. The minimum of 1 keeps paging and the walks working in a tiny
    // window.
    int visibleRows() const { return std::max(1, int(view->viewport()->height() / lineHeight())); }
    std::uint64_t visibleColumns() const
    {
        return std::uint64_t(std::max(1.0, std::floor((view->viewport()->width() - kLeftMargin) / cellWidth())));
    }

    // The row rules read the map: a file cut shorter meanwhile ends the text there.
    std::uint64_t next(std::uint64_t start) const
    {
        // This value stands when the read faults, and it ends the loops that walk down while they
        // are below size().
        std::uint64_t at = size();
        GuardedRead([&] { at = NextRowStart(*source, start, scratch); });
        return at;
    }
    std::uint64_t rowStartAt(std::uint64_t offset) const
    {
        // The walks upwards end at 0, so that is what a fault gives here.
        std::uint64_t at = 0;
        GuardedRead([&] { at = RowStartAt(*source, offset, scratch); });
        return at;
    }
    // The byte before a row's start belongs to the row above, whether it is an LF or the last byte
    // before a break inside a long line.
    std::uint64_t previous(std::uint64_t start) const { return start ? rowStartAt(start - 1) : 0; }
    std::uint64_t indexedRowStart(std::uint64_t row) const
    {
        std::uint64_t at = 0;
        GuardedRead([&] { at = index.rowStart(*source, row, scratch); });
        return at;
    }
    // False while the count has not reached `start`, and also when the read faults; *row is then
    // left as it was.
    bool indexedRowOf(std::uint64_t start, std::uint64_t* row) const
    {
        bool known = false;
        GuardedRead([&] { known = index.rowOf(*source, start, row, scratch); });
        return known;
    }
    // The shown bytes of the row [start, end), copied.
    std::string_view rowBytes(std::uint64_t start, std::uint64_t end) const
    {
        // When the pages went away copy() leaves rowScratch empty, and the row shows blank.
        source->copy(start, end - start, rowScratch);
        return ShownRowBytes(rowScratch);
    }
    // The top that shows the last row on the bottom line.
    std::uint64_t endTop() const
    {
        if (size() == 0) return 0;
        // Walks up from the last row instead of asking the index, so it works during the count.
        // With 10 visible rows it takes nine steps, or stops at 0 in a shorter text.
        std::uint64_t at = rowStartAt(size() - 1);
        for (int i = 1; i < visibleRows() && at > 0; ++i) at = previous(at);
        return at;
    }
    // The start of the row after the last one shown (the size when the text ends on screen).
    std::uint64_t bottom() const
    {
        std::uint64_t at = top;
        for (int i = 0; i < visibleRows() && at < size(); ++i) at = next(at);
        return at;
    }

    void reset()
    {
        // The jobs hold the source by their own shared pointer, so dropping it below does not
        // unmap it under them. Closures they have already posted carry the old generation and are
        // ignored.
        stopWorkers();
        ++generation;
        source.reset();
        index.clear();
        top = column = widest = cursor = anchor = caret = 0;
        dragging = false;
        wantedColumn.reset();
    }

    void stopWorkers()
    {
        if (indexJob) indexJob->cancel();
        indexJob.reset();
        stopSearching();
    }

    void stopSearching()
    {
        if (searchJob) searchJob->cancel();
        searchJob.reset();
        searching = false;
        ++searchGeneration;
    }

    // Runs `apply` on the GUI thread if the view and the text are still there.
    std::function<void(std::function<void(State&)>)> handOver(std::uint64_t forGeneration)
    {
        core::GuiInbox* target = inbox;
        // The closure must not hold `this`, since a worker can call it after the State is gone.
        // The weak pointer no longer locks then, and the view pointer inside it is cleared at the
        // very start of the view's destructor. Both tests run on the GUI thread, when the closure
        // is taken from the inbox.
        std::weak_ptr<TextView*> life = alive;
        return [target, life, forGeneration](std::function<void(State&)> apply) {
            target->post([life, forGeneration, apply = std::move(apply)] {
                const auto owner = life.lock();
                if (!owner || !*owner) return;
                State& state = *(*owner)->state_;
                if (state.generation == forGeneration) apply(state);
            });
        };
    }

    void startIndexing()
    {
        // A job of the program: cancelled with the text, with the view and at shutdown.
        indexJob = core::JobList::program().start(view, [source = source, deliver = handOver(generation)](
                                                            core::JobContext& context) -> std::function<void()> {
            // `done` carries the running totals from which each Scan() goes on; `pending` gathers
            // the marks found since the last report, so the GUI thread gets each mark once.
            RowIndex::Step done;
            RowIndex::Step pending;
            ReadBuffer scratch;
            // Set back by one interval so that the first step is reported at once.
            auto reported = Clock::now() - kReportEvery;
            while (!context.cancelled()) {
                // A row that starts just before the step's end can run nearly two blocks past it,
                // so those bytes are fetched as well.
                source->prefetch(done.scanned, kIndexStep + 2 * kRowBlock);
                RowIndex::Step step = RowIndex::Scan(*source, done, kIndexStep, scratch);
                source->release(done.scanned, step.scanned - done.scanned);
                pending.marks.insert(pending.marks.end(), step.marks.begin(), step.marks.end());
                step.marks.clear();
                done = step;
                if (done.complete || Clock::now() - reported >= kReportEvery) {
                    reported = Clock::now();
                    // The totals are absolute and the marks are additions, matching
                    // RowIndex::add(), which overwrites the former and appends the latter. Steps
                    // that fall between two reports are therefore not lost.
                    pending.rows = done.rows, pending.scanned = done.scanned;
                    pending.longestRow = done.longestRow, pending.complete = done.complete;
                    deliver([step = std::move(pending)](State& state) { state.indexArrived(step); });
                    pending = RowIndex::Step();
                }
                if (done.complete) break;
            }
            // The results have gone out through deliver() already, so there is no closing function
            // to return.
            return {};
        });
    }

    // As the count passes `top` the status changes from bytes to a line number; when it is
    // complete the vertical bar changes from bytes to rows.
    void indexArrived(const RowIndex::Step& step)
    {
        index.add(step);
        updateBars();
        reportStatus();
    }

    void updateBars()
    {
        settingBars = true;
        QScrollBar* vertical = view->verticalScrollBar();
        const std::uint64_t rows = index.rows();
        // The vertical bar has two scales, rows once they are all counted and bytes before that.
        // verticalMoved() reads the value back by the same test and the same scale, so both have
        // to be changed together.
        if (index.complete() && rows <= kBarUnits) {
            const std::uint64_t shown = std::uint64_t(visibleRows());
            std::uint64_t row = 0;
            indexedRowOf(top, &row);
            // The greatest value is the top row of the last screen: 100 rows with 30 visible give
            // a range from 0 to 70.
            vertical->setRange(0, int(rows > shown ? rows - shown : 0));
            vertical->setPageStep(int(shown));
            vertical->setSingleStep(1);
            vertical->setValue(int(row));
        } else {
            // Rounded up so that the range stays within 2^30. A text of 1 GiB or less counts
            // single bytes; one of 3 GiB gets the scale 3 and a maximum of exactly 2^30.
            const std::uint64_t scale = std::max<std::uint64_t>(1, (size() + kBarUnits - 1) / kBarUnits);
            const std::uint64_t page = size() ? std::max<std::uint64_t>(1, (bottom() - top) / scale) : 0;
            vertical->setRange(0, int(size() / scale));
            vertical->setPageStep(int(page));
            vertical->setSingleStep(int(std::max<std::uint64_t>(1, page / 16)));
            // On the last screen `top` is still a screenful short of the size, so the value is set
            // to the maximum there; otherwise the slider would stop before the end of its track.
            vertical->setValue(top >= endTop() ? vertical->maximum() : int(top / scale));
        }
        QScrollBar* horizontal = view->horizontalScrollBar();
        // A row is shorter than two blocks of 16384 bytes and a byte takes at most 8 columns, so
        // 262144 columns bound every row. longestRow counts bytes and falls short where there are
        // tabs; `widest` makes up for that in the rows already seen.
        const std::uint64_t wide = std::min<std::uint64_t>(std::max(widest, index.longestRow()), 2 * kRowBlock * kTabColumns);
        const std::uint64_t columns = visibleColumns();
        horizontal->setRange(0, int(wide > columns ? wide - columns : 0));
        horizontal->setPageStep(int(columns));
        horizontal->setValue(int(std::min<std::uint64_t>(column, std::uint64_t(horizontal->maximum()))));
        settingBars = false;
    }

    void verticalMoved(int value)
    {
        if (settingBars || !source) return;
        if (index.complete() && index.rows() <= kBarUnits) {
            top = indexedRowStart(std::uint64_t(value));
        } else {
            const std::uint64_t scale = std::max<std::uint64_t>(1, (size() + kBarUnits - 1) / kBarUnits);
            // The maximum means the last screen, whatever the rounding. Any other value is a byte
            // offset that may fall inside a row, so it is taken back to that row's start: at scale
            // 3 the value 1000 means the row holding byte 3000.
            top = value >= view->verticalScrollBar()->maximum() ? endTop()
                                                                 : std::min(endTop(), rowStartAt(std::uint64_t(value) * scale));
        }
        moved();
    }

    // Does without moved(): the bar already stands at the value, and the status says nothing about
    // columns.
    void horizontalMoved(int value)
    {
        if (settingBars) return;
        column = std::uint64_t(std::max(0, value));
        view->viewport()->update();
    }

    void moved()
    {
        updateBars();
        view->viewport()->update();
        reportStatus();
    }

    // Positive goes down. It steps from row to row without the index, so it works while the rows
    // are still being counted; the cost grows with `delta`.
    void scrollRows(std::int64_t delta)
    {
        if (!source) return;
        if (delta > 0) {
            const std::uint64_t limit = endTop();
            for (std::int64_t i = 0; i < delta && top < limit; ++i) top = next(top);
            // A step whose read faults gives size(), which is brought back to the last screen
            // here.
            top = std::min(top, limit);
        } else {
            for (std::int64_t i = 0; i > delta && top > 0; --i) top = previous(top);
        }
        moved();
    }

    void scrollColumns(std::int64_t delta)
    {
        // Signed, because Home passes minus the current column. End passes the bar's whole range
        // and relies on the clamp to cut the sum.
        const std::int64_t wanted = std::int64_t(column) + delta;
        column = std::uint64_t(std::clamp<std::int64_t>(wanted, 0, view->horizontalScrollBar()->maximum()));
        moved();
    }

    void jumpToStart()
    {
        top = column = cursor = 0;
        anchor = caret = 0;
        moved();
    }

    void jumpToEnd()
    {
        if (!source) return;
        top = endTop();
        // Positions lie between bytes, so size() is a valid one, behind the last byte.
        cursor = anchor = caret = size();
        moved();
    }

    // Shows the bytes [offset, end): rows above them for context, and their first column.
    void showRange(std::uint64_t offset)
    {
        if (!source) return;
        // A place already on screen keeps the rows where they are. Otherwise its row lands about a
        // third of the way down: with 30 visible rows, ten stay above it.
        if (offset < top || offset >= bottom()) {
            top = rowStartAt(offset);
            for (int i = 0; i < visibleRows() / 3 && top > 0; ++i) top = previous(top);
            top = std::min(top, endTop());
        }
        const std::uint64_t rowStart = rowStartAt(offset);
        // Only the bytes before the offset are measured, as their width is the column where the
        // range begins. A tab and two letters before it give column 10. No cells are asked for,
        // just the width.
        source->copy(rowStart, offset - rowStart, rowScratch);
        const std::uint64_t at = RowCells(rowScratch, 0, 0, nullptr);
        const std::uint64_t columns = visibleColumns();
        widest = std::max(widest, at + 1);
        // Leaves a quarter of the width as context on the left: for column 200 with 80 columns
        // shown, the view starts at column 180.
        if (at < column || at >= column + columns) column = at > columns / 4 ? at - columns / 4 : 0;
        moved();
    }

    // The byte under a point of the viewport, between characters.
    std::uint64_t byteAt(QPoint point) const
    {
        if (!source) return 0;
        const int rowNumber = std::max(0, int(point.y() / lineHeight()));
        std::uint64_t start = top;
        for (int i = 0; i < rowNumber && start < size(); ++i) start = next(start);
        // A point below the last row counts as the end of the text.
        if (start >= size()) return size();
        const std::uint64_t end = next(start);
        const std::string_view row = rowBytes(start, end);
        const double cell = cellWidth();
        // The added half cell makes a click on the right half of a character pick the place behind
        // it. With cells 8 wide, a point 13 into the text gives 17 / 8 = 2, and one 11 into it
        // gives 15 / 8 = 1.
        const std::uint64_t wanted = column + std::uint64_t(std::max(0.0, (point.x() - kLeftMargin + cell / 2) / cell));
        return start + ByteAtColumn(row, wanted);
    }

    // The row that holds the position `at` between characters (the last row at the end).
    std::uint64_t rowOfPosition(std::uint64_t at) const { return size() ? rowStartAt(std::min(at, size() - 1)) : 0; }
    std::string_view shownRow(std::uint64_t start) const { return rowBytes(start, next(start)); }
    std::uint64_t columnOf(std::uint64_t at) const
    {
        const std::uint64_t start = rowOfPosition(at);
        const std::string_view row = shownRow(start);
        // A position behind the shown bytes, such as between CR and LF, counts as the row's end.
        return RowCells(row.substr(0, std::min<std::uint64_t>(row.size(), at - start)), 0, 0, nullptr);
    }

    enum class Move { Left, Right, Up, Down, PageUp, PageDown, RowStart, RowEnd, TextStart, TextEnd };

    // Where the caret goes from `at`; up and down keep to `wanted` columns.
    std::uint64_t caretAfter(std::uint64_t at, Move move, std::uint64_t wanted) const
    {
        const std::uint64_t start = rowOfPosition(at);
        switch (move) {
        case Move::Left: {
            if (at == start) return start ? previous(start) + shownRow(previous(start)).size() : 0;
            const std::string_view row = shownRow(start);
            const std::size_t limit = std::min<std::uint64_t>(row.size(), at - start);
            // From inside a hidden line end the caret first goes back to the end of the shown
            // bytes.
            if (limit < at - start) return start + limit;
            std::size_t offset = 0, last = 0;
            // Decoded forwards from the row's start, because the decoding rule for malformed bytes
            // is defined in that direction. In "aé", from offset 3, the characters start at 0 and
            // 1, so the caret goes to 1.
            while (offset < limit) {
                std::size_t length = 1;
                DecodeOne(row.substr(offset), &length);
                last = offset;
                offset += length;
            }
            return start + last;
        }
        case Move::Right: {
            const std::string_view row = shownRow(start);
            // Inside the shown bytes the step is one whole character; at their end it passes the
            // line end in one go, to the next row's start.
            if (at - start < row.size()) {
                std::size_t length = 1;
                DecodeOne(row.substr(at - start), &length);
                return at + length;
            }
            return next(start);
        }
        case Move::Down: {
            const std::uint64_t below = next(start);
            // Down from the last row goes to the end of the text, just as Up from the first row
            // goes to its beginning. ByteAtColumn() gives the row's length when the row is too
            // short for the wanted column.
            return below >= size() ? size() : below + ByteAtColumn(shownRow(below), wanted);
        }
        case Move::Up: {
            if (start == 0) return 0;
            const std::uint64_t above = previous(start);
            return above + ByteAtColumn(shownRow(above), wanted);
        }
        case Move::PageDown:
        case Move::PageUp: {
            std::uint64_t to = at;
            // One row less than the screen, so with 30 visible rows the caret moves 29. Each step
            // aims at the same wanted column, so short rows on the way do not pull the caret left.
            for (int i = 1; i < visibleRows(); ++i) to = caretAfter(to, move == Move::PageDown ? Move::Down : Move::Up, wanted);
            return to;
        }
        case Move::RowStart: return start;
        case Move::RowEnd: return start + shownRow(start).size();
        case Move::TextStart: return 0;
        case Move::TextEnd: return size();
        }
        return at;
    }

    // Moves the selection's free end; the selection starts at the cursor when it is on screen.
    void extendSelection(Move move)
    {
        if (!source) return;
        if (!hasSelection()) {
            anchor = caret = cursor >= top && cursor <= bottom() ? cursor : top;
            wantedColumn.reset();
        }
        const bool vertical = move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
        // The column is taken at the first of a run of vertical moves and then kept. From column
        // 40, through a row 10 columns wide, the caret is back at 40 on the next long row.
        if (!vertical || !wantedColumn) wantedColumn = columnOf(caret);
        caret = caretAfter(caret, move, *wantedColumn);
        // A sideways move ends the run, and the next vertical move measures anew.
        if (!vertical) wantedColumn.reset();
        cursor = selectionStart();
        showCaret();
    }

    // Scrolls as little as shows the caret's row and column.
    void showCaret()
    {
        const std::uint64_t start = rowOfPosition(caret);
        if (start < top) {
            top = start;
        } else if (start >= bottom()) {
            top = start;
            // A caret below the screen gets its row on the bottom line, while one above it gets
            // the top line.
            for (int i = 1; i < visibleRows() && top > 0; ++i) top = previous(top);
            top = std::min(top, endTop());
        }
        const std::uint64_t at = columnOf(caret), columns = visibleColumns();
        widest = std::max(widest, at + 1);
        // Scrolls just far enough: a caret at column 100 with 80 columns shown makes 21 the first
        // column, so the caret's cell is the last one.
        if (at < column) column = at;
        else if (at >= column + columns) column = at - columns + 1;
        moved();
    }

    std::uint64_t searchStart() const
    {
        // One byte behind the selection's start, so that searching again from a hit goes on to the
        // next one, even an overlapping one: "aa" in "aaa" is found at 0 and then at 1.
        std::uint64_t from = hasSelection() ? selectionStart() + 1 : cursor;
        // When the cursor has been scrolled out of sight, the search starts at the first row shown
        // instead.
        if (from < top || from > bottom()) from = top;
        return from;
    }

    QString status() const
    {
        if (searching)
            return TextView::tr("Searching: %1").arg(Percent(searchedTo - searchFrom, size() - searchFrom));
        if (!source) return QString();
        std::uint64_t row = 0;
        // The row number is known only once the count has passed `top`; until then the position is
        // given in bytes, as the last return does.
        if (indexedRowOf(top, &row)) {
            if (index.complete())
                return TextView::tr("Line %1 of %2").arg(row + 1).arg(std::max<std::uint64_t>(1, index.rows()));
            return TextView::tr("Line %1 (counting lines: %2)").arg(row + 1).arg(Percent(index.scanned(), size()));
        }
        return TextView::tr("Byte %1 of %2 (%3)").arg(top).arg(size()).arg(Percent(top, size()));
    }

    void reportStatus(const QString& override = QString())
    {
        const QString text = override.isEmpty() ? status() : override;
        // Every scroll step comes through here, so a text that has not changed is not sent again.
        if (text == lastStatus) return;
        lastStatus = text;
        emit view->statusChanged(text);
    }

    void searchArrived(const SearchResult& result)
    {
        // Cleared before reportStatus(), which would otherwise go on showing the progress. A hit
        // becomes the selection, from which startSearch() continues next time. The signal goes out
        // last, when the state is settled.
        searching = false;
        searchJob.reset();
        if (result.found) {
            anchor = result.offset;
            caret = result.offset + result.length;
            cursor = result.offset;
            showRange(result.offset);
        }
        reportStatus();
        emit view->searchFinished(result.found);
    }

    void paint(QPainter& painter)
    {
        painter.fillRect(view->viewport()->rect(), background);
        if (!source || size() == 0) return;
        painter.setFont(cellFont());
        const QFontMetricsF metrics(cellFont());
        const bool fixed = cellFixed;
        const double height = lineHeight(), cell = cellWidth();
        // One column more than fits whole, for the one cut off at the right edge.
        const std::uint64_t columns = visibleColumns() + 1;
        const QColor highlight = view->palette().color(QPalette::Highlight);
        const QColor highlightedText = view->palette().color(QPalette::HighlightedText);
        const std::uint64_t selectedFrom = selectionStart(), selectedTo = selectionEnd();
        const std::uint64_t oldWidest = widest;
        std::vector<Cell> cells;
        std::uint64_t start = top;
        const int rows = int(view->viewport()->height() / height) + 1;
        for (int r = 0; r < rows && start < size(); ++r) {
            const std::uint64_t end = next(start);
            const std::string_view row = rowBytes(start, end);
            cells.clear();
            // RowCells() collects just the cells in sight but returns the width of the whole row,
            // so painting also widens the horizontal range.
            widest = std::max(widest, RowCells(row, column, column + columns, &cells));
            const double y = r * height;
            // Runs of ASCII cells of one selection state; a proportional font, and any other
            // character (whose glyph may come from a font of another width), draws cell by cell.
            QString run;
            double runX = 0;
            bool runSelected = false, runAlone = false;
            auto flush = [&] {
                if (run.isEmpty()) return;
                painter.setPen(runSelected ? highlightedText : foreground);
                // drawText() takes the baseline, which lies one ascent below the row's top edge.
                painter.drawText(QPointF(runX, y + metrics.ascent()), run);
                run.clear();
            };
            for (const Cell& c : cells) {
                const std::uint64_t byte = start + c.byte;
                const bool selected = byte >= selectedFrom && byte < selectedTo;
                // Converted before the subtraction: a tab that begins left of the first shown
                // column gives a negative distance, where unsigned numbers would wrap round.
                const double x = kLeftMargin + (double(c.column) - double(column)) * cell;
                if (selected) painter.fillRect(QRectF(x, y, c.width * cell, height), highlight);
                const bool alone = !fixed || c.ch >= 0x7F || (c.ch < 0x20 && c.ch != '\t');
                // A run ends where the selection state changes, before a character drawn alone,
                // and after one, so that its neighbour does not join it.
                if (selected != runSelected || alone || runAlone) flush();
                if (run.isEmpty()) runX = x, runSelected = selected, runAlone = alone;
                if (c.ch == '\t')
                    run.append(QString(int(c.width), QLatin1Char(' ')));
                else
                    AppendChar(run, Shown(c.ch));
            }
            // The row's last run has no cell after it that would flush it.
            flush();
            start = end;
        }
        // The bars are not touched while painting, since a new range can cause more updates. The
        // queued call is tied to the view and is dropped if the view goes first.
        if (widest != oldWidest)
            QMetaObject::invokeMethod(view, [this] { updateBars(); }, Qt::QueuedConnection);
    }
};

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent), state_(std::make_unique<State>())
{
    state_->view = this;
    state_->inbox = core::GuiInbox::program();
    state_->alive = std::make_shared<TextView*>(this);
    state_->foreground = palette().color(QPalette::Text);
    state_->background = palette().color(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { state_->verticalMoved(value); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { state_->horizontalMoved(value); });
    state_->updateBars();
}

// The shared view pointer is cleared before the jobs are cancelled, so a closure that still
// arrives finds no view. The jobs keep the source alive themselves while they wind down.
TextView::~TextView()
{
    *state_->alive = nullptr;
    state_->stopWorkers();
}

// Waits for the file on the calling thread; a source opened elsewhere goes in through
// openSource(). A failed open still replaces the former text, leaving the view empty.
bool TextView::open(const std::string& path, int* error)
{
    int code = 0;
    std::shared_ptr<const TextSource> source = TextSource::OpenFile(path, &code);
    if (error) *error = code;
    openSource(path, std::move(source));
    return state_->source != nullptr;
}

void TextView::openSource(const std::string& path, std::shared_ptr<const TextSource> source)
{
    state_->reset();
    state_->path = path;
    state_->source = std::move(source);
    // Has to come after reset(), because the job's closures are stamped with the new generation. A
    // null source leaves the view empty and starts no job.
    if (state_->source) state_->startIndexing();
    state_->moved();
}

void TextView::openBytes(QByteArray bytes) { openSource({}, TextSource::FromBytes(std::move(bytes))); }

const std::string& TextView::path() const { return state_->path; }

std::uint64_t TextView::fileSize() const { return state_->size(); }

void TextView::setColors(const QColor& foreground, const QColor& background)
{
    state_->foreground = foreground;
    state_->background = background;
    viewport()->update();
}

void TextView::startSearch(const QByteArray& text, bool caseSensitive)
{
    searchFromOffset(state_->searchStart(), text, caseSensitive);
}

void TextView::startSearchFromTop(const QByteArray& text, bool caseSensitive) { searchFromOffset(0, text, caseSensitive); }

void TextView::searchFromOffset(std::uint64_t from, const QByteArray& text, bool caseSensitive)
{
    State& s = *state_;
    // The former search ends in any case, even when the new one cannot start. Without a text or a
    // needle searchFinished(false) is sent before this call returns.
    s.stopSearching();
    if (!s.source || text.isEmpty()) {
        emit searchFinished(false);
        return;
    }
    s.searching = true;
    // Capped at the size so that the subtraction of searchFrom from the size in status() cannot
    // wrap.
    s.searchFrom = s.searchedTo = std::min(from, s.size());
    // Read after stopSearching() has raised it, so it names this search and no earlier one.
    const std::uint64_t search = s.searchGeneration;
    auto deliver = s.handOver(s.generation);
    auto searcher = std::make_shared<Searcher>(text.toStdString(), caseSensitive);
    s.searchJob = core::JobList::program().start(this, [source = s.source, from = s.searchFrom, searcher, deliver, search](
                                                          core::JobContext& context) -> std::function<void()> {
        // The first report is due after a full interval, unlike in the row count, so a quick
        // search finishes without showing progress.
        auto reported = Clock::now();
        const auto stop = [&] { return context.cancelled(); };
        const SearchResult result = SearchSource(*source, from, *searcher, stop, [&](std::uint64_t at) {
            if (Clock::now() - reported < kReportEvery) return;
            reported = Clock::now();
            deliver([at, search](State& state) {
                // handOver() has checked the text; this checks the search, which can be replaced
                // or stopped while the text stays.
                if (state.searchGeneration != search || !state.searching) return;
                state.searchedTo = at;
                state.reportStatus();
            });
        });
        // A cancelled search hands over no result.
        if (!result.stopped)
            deliver([result, search](State& state) {
                if (state.searchGeneration == search && state.searching) state.searchArrived(result);
            });
        return {};
    });
    s.reportStatus();
}

// Sends no searchFinished(): a listener learns of the stop from the status text alone. What the
// search had selected before stays as it is.
void TextView::stopSearch()
{
    State& s = *state_;
    if (!s.searching) return;
    s.stopSearching();
    s.reportStatus(tr("Search stopped"));
}

bool TextView::isSearching() const { return state_->searching; }

QString TextView::selectedText() const
{
    const State& s = *state_;
    if (!s.source || !s.hasSelection()) return QString();
    const std::uint64_t length = std::min(s.selectionEnd() - s.selectionStart(), kLongestCopy);
    // If the pages went away rowScratch is empty and so is the result; copySelection() then leaves
    // the clipboard as it was.
    s.source->copy(s.selectionStart(), length, s.rowScratch);
    return DecodeText(s.rowScratch);
}

void TextView::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// Unlike extendSelection(), this does not scroll to the caret, which now stands at the end of the
// text.
void TextView::selectAll()
{
    State& s = *state_;
    s.anchor = s.cursor = 0;
    s.caret = s.size();
    s.wantedColumn.reset();
    viewport()->update();
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    state_->paint(painter);
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    State& s = *state_;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy) || (control && event->key() == Qt::Key_Insert)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Shift with a movement key extends the selection. Any other key with Shift falls through and
    // acts as it would without it.
    if (event->modifiers() & Qt::ShiftModifier) {
        using Move = State::Move;
        std::optional<Move> move;
        switch (event->key()) {
        case Qt::Key_Left: move = Move::Left; break;
        case Qt::Key_Right: move = Move::Right; break;
        case Qt::Key_Up: move = Move::Up; break;
        case Qt::Key_Down: move = Move::Down; break;
        case Qt::Key_PageUp: move = Move::PageUp; break;
        case Qt::Key_PageDown: move = Move::PageDown; break;
        case Qt::Key_Home: move = control ? Move::TextStart : Move::RowStart; break;
        case Qt::Key_End: move = control ? Move::TextEnd : Move::RowEnd; break;
        default: break;
        }
        if (move) {
            s.extendSelection(*move);
            return;
        }
    }
    // These keys scroll the view and leave the selection alone, except Ctrl+Home and Ctrl+End,
    // which also put the cursor and an empty selection at that end.
    switch (event->key()) {
    case Qt::Key_Up: s.scrollRows(-1); return;
    case Qt::Key_Down: s.scrollRows(1); return;
    // One row stays in sight from page to page; the minimum of 1 keeps the key working when only
    // one row fits.
    case Qt::Key_PageUp: s.scrollRows(-std::max(1, s.visibleRows() - 1)); return;
    case Qt::Key_PageDown: s.scrollRows(std::max(1, s.visibleRows() - 1)); return;
    case Qt::Key_Left: s.scrollColumns(-1); return;
    case Qt::Key_Right: s.scrollColumns(1); return;
    case Qt::Key_Home:
        if (control) s.jumpToStart();
        else s.scrollColumns(-std::int64_t(s.column));
        return;
    case Qt::Key_End:
        if (control) s.jumpToEnd();
        else s.scrollColumns(horizontalScrollBar()->maximum());
        return;
    case Qt::Key_Escape:
        // Escape is used up only while a search runs; otherwise it goes on to the base class.
        if (s.searching) {
            stopSearch();
            return;
        }
        break;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TextView::wheelEvent(QWheelEvent* event)
{
    State& s = *state_;
    // Three rows a notch; a fine-grained wheel adds up until a row is due.
    s.wheelRows += event->angleDelta().y() * 3;
    s.wheelColumns += event->angleDelta().x() * 3;
    // A notch is 120 units, tripled above. A turn of 50 adds 150: one row now, 30 kept. Division
    // towards zero treats both directions alike, so -150 gives -1 and keeps -30.
    const int rows = s.wheelRows / 120, columns = s.wheelColumns / 120;
    s.wheelRows -= rows * 120;
    s.wheelColumns -= columns * 120;
    // Negated because a positive turn means up, or left, while scrollRows() and scrollColumns()
    // count down and right as positive.
    if (rows) s.scrollRows(-rows);
    if (columns) s.scrollColumns(-columns);
    event->accept();
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    State& s = *state_;
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const std::uint64_t at = s.byteAt(event->position().toPoint());
    s.caret = at;
    // With Shift the anchor stays, so the click extends the selection from there.
    if (!(event->modifiers() & Qt::ShiftModifier)) s.anchor = at;
    s.cursor = s.selectionStart();
    s.wantedColumn.reset();
    s.dragging = true;
    viewport()->update();
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    State& s = *state_;
    if (!s.dragging) return;
    // Dragging past the top or bottom edge scrolls a row at a time, so a selection can
    // reach beyond the screen.
    const QPoint at = event->position().toPoint();
    if (at.y() < 0) s.scrollRows(-1);
    else if (at.y() >= viewport()->height()) s.scrollRows(1);
    // Taken after the scroll, since byteAt() counts rows from `top`. The clamp keeps the point at
    // the edge, so the selection grows along with the rows that scroll in.
    s.caret = s.byteAt(QPoint(at.x(), std::clamp(at.y(), 0, viewport()->height())));
    s.cursor = s.selectionStart();
    viewport()->update();
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) state_->dragging = false;
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible rows and columns has changed, and with it the ranges and page steps;
    // `top` and `column` stay.
    state_->updateBars();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // cellFont() notices the new font by itself and measures again when next asked, so only the
    // bars, the drawing and the status need refreshing.
    if (event->type() == QEvent::FontChange) state_->moved();
}

// The view draws from its own position; the bars only report moves (see the constructor).
void TextView::scrollContentsBy(int, int) {}

}  // namespace viewer
