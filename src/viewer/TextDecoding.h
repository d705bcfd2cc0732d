#pragma once
// The one decoding rule of the viewer: a well-formed UTF-8 sequence (shortest form, no
// surrogate, at most U+10FFFF) is its character; every other byte is one U+FFFD on its own,
// and decoding goes on with the next byte. A tab is one character that reaches to the next
// column that is a multiple of kTabColumns; every other character takes one column.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace viewer {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr std::uint64_t kTabColumns = 8;

// The character at the start of `bytes` (not empty) and how many bytes it takes.
char32_t DecodeOne(std::string_view bytes, std::size_t* length);

// Appends one character (two UTF-16 units beyond the BMP).
void AppendChar(QString& text, char32_t ch);

// The text of the bytes as copied out of the viewer: CRLF becomes LF.
QString DecodeText(std::string_view bytes);

struct Cell {
    char32_t ch;
    std::uint32_t byte;    // offset in the row
    std::uint64_t column;  // first column
    std::uint32_t width;   // columns (a tab more than one)
};

// The cells of a row that reach into columns [firstColumn, endColumn); returns the row's
// width in columns.
std::uint64_t RowCells(std::string_view row, std::uint64_t firstColumn, std::uint64_t endColumn,
                       std::vector<Cell>* cells);

// The row offset of the character at `column` (the row's length past its end).
std::size_t ByteAtColumn(std::string_view row, std::uint64_t column);

}  // namespace viewer
