/*
 * Checks how text is cut into rows, decoded, laid out in columns and read from memory or disk. Two
 * helpers walk a source forward from offset zero with NextRowStart, one gathering the decoded
 * rows, the other only the offsets where rows begin. Those offsets are then the yardstick for
 * finding a row backwards from a byte and for the index built up step by step.
 */
#include "viewer/TextDecoding.h"
#include "viewer/TextRows.h"
#include "viewer/TextSource.h"

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fixtures/RemoveTree.h"
#include "fixtures/FileContents.h"

namespace {

using viewer::kRowBlock;

// Every row's shown text, walking forward from the start.
std::vector<QString> Rows(const viewer::TextSource& source)
{
    std::vector<QString> rows;
    viewer::ReadBuffer scratch, rowScratch;
    // The walk ends once a row start reaches the size, so an empty source gives no rows and a
    // final newline adds no empty row after it.
    for (std::uint64_t at = 0; at < source.size();) {
        const std::uint64_t next = viewer::NextRowStart(source, at, scratch);
        // A row takes up at least one byte, its line ending included; the loop can finish only
        // because the offset grows.
        EXPECT_GT(next, at);
        rows.push_back(viewer::DecodeText(viewer::ShownRowBytes(source.view(at, next - at, rowScratch))));
        at = next;
    }
    return rows;
}

// Gives offsets alone, without viewing or decoding. The end of the source is not among them, so a
// caller must supply it as the end of the last row.
std::vector<std::uint64_t> RowStarts(const viewer::TextSource& source)
{
    std::vector<std::uint64_t> starts;
    viewer::ReadBuffer scratch;
    for (std::uint64_t at = 0; at < source.size(); at = viewer::NextRowStart(source, at, scratch)) starts.push_back(at);
    return starts;
}

TEST(TextRowsTest, RowsAreTheLinesWithoutTheirEndings)
{
    // In the malformed case each bad byte becomes its own U+FFFD: \xff gives one, \xc3 gives one
    // because "(" cannot continue it, and the unfinished \xe2\x82 gives two. A carriage return is
    // dropped only as part of a CR LF ending.
    struct Case {
        std::string bytes;
        std::vector<QString> rows;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"a\n\n\nb", {"a", "", "", "b"}},
        {"lone\rcr\n", {QString("lone\rcr")}},
        {"bad \xff\xc3( \xe2\x82\n", {QString::fromUtf8("bad \xef\xbf\xbd\xef\xbf\xbd( \xef\xbf\xbd\xef\xbf\xbd")}},
    };
    for (const Case& c : cases) {
        auto source = viewer::TextSource::FromBytes(QByteArray::fromStdString(c.bytes));
        EXPECT_EQ(Rows(*source), c.rows) << c.bytes;
    }
}

// Long lines break into rows shorter than two blocks; the row holding any byte is found
// backwards exactly where the forward walk put it, and the index agrees with both: for bytes
// in memory, a mapped file and a file read in pieces.
TEST(TextRowsTest, LongLinesBreakTheSameWayForwardsBackwardsAndInTheIndex)
{
    // Two of the long lines overshoot a multiple of the block, by 123 and 7 bytes, and the y line
    // stays just under one block. The last line is exactly three blocks and is ended by the end of
    // the data, not by a newline.
    std::string bytes = std::string(kRowBlock * 5 + 123, 'x') + "\nshort\n" + std::string(kRowBlock - 3, 'y') + "\n" +
                        std::string(kRowBlock * 2 + 7, 'z');
    for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\n";
    bytes += std::string(kRowBlock * 3, 'w');
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/long lines";
    fixtures::WriteFile(path, bytes);
    int error = 0;
    for (auto source : {viewer::TextSource::FromBytes(QByteArray::fromStdString(bytes)),
                        viewer::TextSource::OpenFile(path, &error),
                        viewer::TextSource::OpenFile(path, &error, viewer::TextSource::Reading::Pieces)}) {
        ASSERT_TRUE(source);
        SCOPED_TRACE(source->mapped() ? "mapped" : "pieces");
        const std::vector<std::uint64_t> starts = RowStarts(*source);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
            EXPECT_LT(end - starts[i], 2 * kRowBlock);
        }
        EXPECT_EQ(starts.front(), 0u);
        EXPECT_EQ(starts[1], kRowBlock);
        viewer::ReadBuffer scratch;
        std::size_t row = 0;
        // Offsets only grow, so row can move forward along with them. Steps of 37 may pass over
        // the final byte, which is why it is checked separately after the loop.
        for (std::uint64_t offset = 0; offset < bytes.size(); offset += 37) {
            while (row + 1 < starts.size() && starts[row + 1] <= offset) ++row;
            ASSERT_EQ(viewer::RowStartAt(*source, offset, scratch), starts[row]) << offset;
        }
        EXPECT_EQ(viewer::RowStartAt(*source, bytes.size() - 1, scratch), starts.back());

        // Scanned in small steps, as the worker does.
        viewer::RowIndex index;
        viewer::RowIndex::Step step;
        while (!step.complete) {
            // Each returned step is the state from which the next Scan resumes. Its marks are
            // cleared once the index has taken them, so the same marks are not handed over twice.
            step = viewer::RowIndex::Scan(*source, step, 5000, scratch);
            index.add(step);
            step.marks.clear();
        }
        ASSERT_EQ(index.rows(), starts.size());
        for (std::size_t i = 0; i < starts.size(); i += 7) {
            EXPECT_EQ(index.rowStart(*source, i, scratch), starts[i]);
            std::uint64_t found = 0;
            ASSERT_TRUE(index.rowOf(*source, starts[i], &found, scratch));
            EXPECT_EQ(found, i);
        }
        std::string copied;
        // The 40 bytes cross several rows: the last 23 x's, a newline, "short", another newline
        // and the first y's.
        EXPECT_TRUE(source->copy(kRowBlock * 5 + 100, 40, copied));
        EXPECT_EQ(copied, bytes.substr(kRowBlock * 5 + 100, 40));
    }
}

TEST(TextRowsTest, DecodingAndColumns)
{
    struct Case {
        std::string bytes;
        QString text;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80")},
        {"\xc0\x80", QString(2, QChar(0xFFFD))},             // overlong
        {"\xed\xa0\x80", QString(3, QChar(0xFFFD))},         // surrogate
        {"\xf5\x80\x80\x80", QString(4, QChar(0xFFFD))},     // beyond U+10FFFF
        {"\xe2\x82", QString(2, QChar(0xFFFD))},             // cut short at the end
        {"a\r\nb\rc", "a\nb\rc"},
    };
    for (const Case& c : cases) EXPECT_EQ(viewer::DecodeText(c.bytes), c.text) << c.bytes;

    std::vector<viewer::Cell> cells;
    // Tabs run to the next multiple of eight. The first starts at column 2 and is 6 wide, c sits
    // at 8, the next tabs fill 9 to 15 and 16 to 23, and d at 24 makes the row 25 columns wide.
    EXPECT_EQ(viewer::RowCells("ab\tc\t\td", 0, 100, &cells), 25u);
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[2].column, 2u);
    EXPECT_EQ(cells[2].width, 6u);
    EXPECT_EQ(cells[3].column, 8u);
    EXPECT_EQ(cells[6].column, 24u);
    EXPECT_EQ(viewer::ByteAtColumn("ab\tc", 5), 2u);   // inside the tab
    EXPECT_EQ(viewer::ByteAtColumn("ab\tc", 8), 3u);
    // Columns count characters, not bytes: the two-byte letter fills column 0, so column 1 is byte
    // 2. A column past the end gives the row's length.
    EXPECT_EQ(viewer::ByteAtColumn("\xc3\xa9x", 1), 2u);
    EXPECT_EQ(viewer::ByteAtColumn("ab", 9), 2u);
    cells.clear();
    // Only cells in columns 500 up to but not including 510 are returned, and they keep byte
    // offsets counted from the start of the row.
    viewer::RowCells(std::string(1000, 'q'), 500, 510, &cells);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells.front().byte, 500u);
}

TEST(TextSourceTest, MapsWhatWasThereAndRefusesWhatIsNoFile)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/grows \xff.txt";
    fixtures::WriteFile(path, "first\n");
    // Starts at a value that is not success, so the later check for 0 shows that OpenFile wrote to
    // it.
    int error = -1;
    auto source = viewer::TextSource::OpenFile(path, &error);
    ASSERT_TRUE(source);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(source->mapped());
    {
        std::FILE* file = std::fopen(path.c_str(), "a");
        std::fputs("second\n", file);
        // Closing flushes the buffered line, so the file really has grown before the source is
        // looked at again. The source keeps its six bytes, and a view of 100 is cut to them.
        std::fclose(file);
    }
    viewer::ReadBuffer scratch;
    EXPECT_EQ(source->size(), 6u);
    EXPECT_EQ(source->view(0, 100, scratch), "first\n");

    fixtures::WriteFile(path + ".empty", "");
    // An empty file opens as a valid source of size zero; it is not reported as a failure.
    auto empty = viewer::TextSource::OpenFile(path + ".empty", &error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_TRUE(empty->view(0, 10, scratch).empty());

    EXPECT_FALSE(viewer::TextSource::OpenFile(dir.path().toStdString() + "/missing", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(viewer::TextSource::OpenFile(dir.path().toStdString(), &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(fixtures::RemoveTree(dir.path().toStdString()));  // QTemporaryDir leaves the non-UTF-8 name
}

}  // namespace
