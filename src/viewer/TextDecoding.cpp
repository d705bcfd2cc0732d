/*
 * Turns raw bytes into characters, copied text and screen columns. DecodeOne is the base: it
 * reports how many bytes it took, at least one, and the loops here advance by that amount, so
 * malformed input can't stall them. RowCells and ByteAtColumn count columns by the same tab rule
 * and must stay in step, or a column would map to a different character than the one drawn there.
 */
#include "viewer/TextDecoding.h"

namespace viewer {

char32_t DecodeOne(std::string_view bytes, std::size_t* length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    *length = 1;
    if (lead < 0x80) return lead;
    std::size_t needed;
    char32_t ch, lowest;
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes; both fall
    // through to the replacement.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1, ch = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2, ch = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3, ch = lead & 0x07, lowest = 0x10000;
    } else {
        return kReplacement;
    }
    // The sequence is cut off by the end of the bytes.
    if (bytes.size() <= needed) return kReplacement;
    // E2 82 AC: the lead leaves 2, then 0x82, then 0x20AC, the euro sign.
    for (std::size_t i = 1; i <= needed; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return kReplacement;
        ch = (ch << 6) | (byte(i) & 0x3F);
    }
    // Catches what the lead byte can't: E0 80 80 has the right shape but gives 0, below 0x800.
    if (ch < lowest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return kReplacement;
    *length = needed + 1;
    return ch;
}

void AppendChar(QString& text, char32_t ch)
{
    if (QChar::requiresSurrogates(ch)) {
        text.append(QChar(QChar::highSurrogate(ch)));
        text.append(QChar(QChar::lowSurrogate(ch)));
    } else {
        text.append(QChar(char16_t(ch)));
    }
}

QString DecodeText(std::string_view bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        // Drops only the CR; the LF is appended on the next round. A CR without an LF after it
        // stays.
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            ++at;
            continue;
        }
        std::size_t length;
        const char32_t ch = DecodeOne(bytes.substr(at), &length);
        AppendChar(text, ch);
        at += length;
    }
    return text;
}

std::uint64_t RowCells(std::string_view row, std::uint64_t firstColumn, std::uint64_t endColumn,
                       std::vector<Cell>* cells)
{
    std::uint64_t column = 0;
    for (std::size_t at = 0; at < row.size();) {
        std::size_t length = 1;
        // Plain ASCII left of the visible part needs no decoding.
        const unsigned char lead = static_cast<unsigned char>(row[at]);
        const char32_t ch = lead < 0x80 ? lead : DecodeOne(row.substr(at), &length);
        // A tab at column 5 is 3 wide and ends at column 8; one at column 8 is 8 wide.
        const std::uint32_t width = ch == '\t' ? std::uint32_t(kTabColumns - column % kTabColumns) : 1;
        if (cells && column + width > firstColumn && column < endColumn)
            cells->push_back(Cell{ch, std::uint32_t(at), column, width});
        column += width;
        at += length;
    }
    return column;
}

// A column inside a tab gives the tab's own offset: with a tab covering columns 5 to 7, column 6
// returns where the tab starts.
std::size_t ByteAtColumn(std::string_view row, std::uint64_t column)
{
    std::uint64_t at_column = 0;
    for (std::size_t at = 0; at < row.size();) {
        std::size_t length;
        const char32_t ch = DecodeOne(row.substr(at), &length);
        const std::uint64_t width = ch == '\t' ? kTabColumns - at_column % kTabColumns : 1;
        if (column < at_column + width) return at;
        at_column += width;
        at += length;
    }
    return row.size();
}

}  // namespace viewer
