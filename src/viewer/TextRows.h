#pragma once
// How a text is cut into the rows a viewer shows. A row is a line without its LF (and
// without the CR of a CRLF). A line that runs through a whole block of kRowBlock bytes
// without an LF continues on a new row at the block's end, so a row is shorter than
// 2 * kRowBlock bytes and the start of a row is found from any byte by looking at most
// 3 * kRowBlock bytes back: a file of one endless line scrolls like any other. The final
// LF starts no row of its own; an empty text has no rows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/TextSource.h"

namespace viewer {

inline constexpr std::uint64_t kRowBlock = 16384;

// The start of the row after the one that starts at `start` (the size at the last row).
std::uint64_t NextRowStart(const TextSource& source, std::uint64_t start, ReadBuffer& scratch);
// The start of the row that holds byte `offset` (offset < size).
std::uint64_t RowStartAt(const TextSource& source, std::uint64_t offset, ReadBuffer& scratch);
// The bytes of the row from `start` to `next` that are shown: without LF or CRLF.
std::string_view ShownRowBytes(std::string_view row);

// Row starts as far as a scan has gone: every kMarkEvery-th row start is kept, the rows
// between are found again by scanning from the mark. Owned by one thread.
class RowIndex {
public:
    static constexpr std::uint64_t kMarkEvery = 256;

    // What one scan step found; the scan of a text is a sequence of these.
    struct Step {
        std::vector<std::uint64_t> marks;  // starts of rows kMarkEvery * k, in order
        std::uint64_t rows = 0;            // rows whose start the scan has passed so far
        std::uint64_t scanned = 0;         // the start of the next row to scan
        std::uint64_t longestRow = 0;      // bytes of the longest row so far
        bool complete = false;
    };
    // Scans at least `bytes` bytes from where `step` ended (step.marks are the new ones only).
    static Step Scan(const TextSource& source, const Step& from, std::uint64_t bytes, ReadBuffer& scratch);

    void add(const Step& step);
    void clear() { *this = RowIndex(); }
    std::uint64_t rows() const { return rows_; }  // known so far
    std::uint64_t scanned() const { return scanned_; }
    std::uint64_t longestRow() const { return longestRow_; }
    bool complete() const { return complete_; }
    // The start of row `row` (row < rows()).
    std::uint64_t rowStart(const TextSource& source, std::uint64_t row, ReadBuffer& scratch) const;
    // The number of the row that starts at `start`; false when the scan has not got there.
    bool rowOf(const TextSource& source, std::uint64_t start, std::uint64_t* row, ReadBuffer& scratch) const;

private:
    std::vector<std::uint64_t> marks_;
    std::uint64_t rows_ = 0;
    std::uint64_t scanned_ = 0;
    std::uint64_t longestRow_ = 0;
    bool complete_ = false;
};

}  // namespace viewer
