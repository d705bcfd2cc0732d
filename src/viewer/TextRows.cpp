#include "viewer/TextRows.h"

#include <algorithm>
#include <cstring>

#include "viewer/MappedRead.h"

namespace viewer {

namespace {

bool HasLineFeed(const TextSource& source, std::uint64_t begin, std::uint64_t end, ReadBuffer& scratch)
{
    if (end <= begin) return false;
    const std::string_view bytes = source.view(begin, end - begin, scratch);
    return std::memchr(bytes.data(), '\n', bytes.size()) != nullptr;
}

// A row breaks at the block boundary `boundary` when the whole block before it has no LF.
bool BreaksAt(const TextSource& source, std::uint64_t boundary, ReadBuffer& scratch)
{
    return boundary > 0 && boundary < source.size() && boundary % kRowBlock == 0 &&
           !HasLineFeed(source, boundary - kRowBlock, boundary, scratch);
}

}  // namespace

std::uint64_t NextRowStart(const TextSource& source, std::uint64_t start, ReadBuffer& scratch)
{
    const std::uint64_t size = source.size();
    if (start >= size) return size;
    const std::uint64_t first = (start / kRowBlock + 1) * kRowBlock;
    const std::uint64_t end = std::min(size, first + kRowBlock);
    const std::string_view bytes = source.view(start, end - start, scratch);
    const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::uint64_t at = lf ? start + std::uint64_t(lf - bytes.data()) : end;
    if (at < first) return lf ? at + 1 : size;
    if (first >= size) return size;
    // No LF from the start to the first boundary: it breaks there if none is before the start.
    if (start == first - kRowBlock || !HasLineFeed(source, first - kRowBlock, start, scratch)) return first;
    if (lf) return at + 1;
    return end;  // the block after the first boundary has no LF (or the text ends in it)
}

std::uint64_t RowStartAt(const TextSource& source, std::uint64_t offset, ReadBuffer& scratch)
{
    const std::uint64_t size = source.size();
    if (size == 0) return 0;
    offset = std::min(offset, size - 1);
    const std::uint64_t window = std::min(offset, 3 * kRowBlock);
    const std::string_view bytes = source.view(offset - window, window, scratch);
    std::uint64_t lineStart = offset - window;
    for (std::size_t i = bytes.size(); i > 0; --i)
        if (bytes[i - 1] == '\n') {
            lineStart = offset - window + i;
            break;
        }
    // The last boundary between the line's start and the offset where the row breaks.
    for (std::uint64_t boundary = offset / kRowBlock * kRowBlock; boundary > lineStart; boundary -= kRowBlock)
        if (BreaksAt(source, boundary, scratch)) return boundary;
    return lineStart;
}

std::string_view ShownRowBytes(std::string_view row)
{
    if (!row.empty() && row.back() == '\n') {
        row.remove_suffix(1);
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    }
    return row;
}

RowIndex::Step RowIndex::Scan(const TextSource& source, const Step& from, std::uint64_t bytes, ReadBuffer& scratch)
{
    Step step;
    step.rows = from.rows;
    step.scanned = from.scanned;
    step.longestRow = from.longestRow;
    const std::uint64_t size = source.size();
    const std::uint64_t stop = std::min(size, from.scanned + bytes);
    std::uint64_t start = from.scanned;
    // Every row takes a byte at least: the marks fit without growing inside the read.
    step.marks.reserve((stop - start) / kMarkEvery + 2);
    const bool read = GuardedRead([&] {
        while (start < size && start < stop) {
            if (step.rows % kMarkEvery == 0) step.marks.push_back(start);
            const std::uint64_t next = NextRowStart(source, start, scratch);
            step.longestRow = std::max(step.longestRow, next - start);
            ++step.rows;
            start = next;
        }
    });
    if (!read) {  // the file was cut shorter: it ends where the last whole step ended
        Step end = from;
        end.marks.clear();
        end.complete = true;
        return end;
    }
    step.scanned = start;
    step.complete = start >= size;
    return step;
}

void RowIndex::add(const Step& step)
{
    marks_.insert(marks_.end(), step.marks.begin(), step.marks.end());
    rows_ = step.rows;
    scanned_ = step.scanned;
    longestRow_ = step.longestRow;
    complete_ = step.complete;
}

std::uint64_t RowIndex::rowStart(const TextSource& source, std::uint64_t row, ReadBuffer& scratch) const
{
    if (marks_.empty()) return 0;
    const std::uint64_t mark = std::min<std::uint64_t>(row / kMarkEvery, marks_.size() - 1);
    std::uint64_t start = marks_[mark];
    for (std::uint64_t r = mark * kMarkEvery; r < row; ++r) start = NextRowStart(source, start, scratch);
    return start;
}

bool RowIndex::rowOf(const TextSource& source, std::uint64_t start, std::uint64_t* row, ReadBuffer& scratch) const
{
    if (start >= scanned_ && !(complete_ && start == scanned_)) return false;
    auto it = std::upper_bound(marks_.begin(), marks_.end(), start);
    if (it == marks_.begin()) {
        *row = 0;
        return true;
    }
    --it;
    std::uint64_t r = std::uint64_t(it - marks_.begin()) * kMarkEvery;
    for (std::uint64_t at = *it; at < start; ++r) at = NextRowStart(source, at, scratch);
    *row = r;
    return true;
}

}  // namespace viewer
