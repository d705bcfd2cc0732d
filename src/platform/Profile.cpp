/*
 * Looks up and edits INI entries by treating a file as a list of lines. ReadFile loads the text,
 * Parse turns it into Line records that keep the raw text, and FindEntries picks the lines of a
 * key. An edit changes, inserts or erases records, and Serialize joins their raw texts, so
 * comments and unknown lines survive. Nothing is cached between calls. Edits hold one mutex from
 * reading to replacing; queries take no lock.
 */
#include "platform/Profile.h"

#include "platform/DataPaths.h"
#include "platform/PathText.h"
#include "platform/ReplaceFile.h"
#include "platform/Xdg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF, so
    // neither starts a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    // There are always two digits, so the reader knows where the escape ends even when a hex digit
    // follows it.
    out += digits[c >> 4];
    out += digits[c & 15];
}

// 'extra' lists characters that must not appear raw (the INI syntax of names).
std::string Escape(const std::string& bytes, const char* extra)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Parse trims blanks around names and values, so a blank at either end is written as \x20.
        // A first ';', '#' or '[' is escaped as well, since it could make an entry line read as a
        // comment or a section.
        const bool edge = i == 0 || i + 1 == bytes.size();
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F || (c == ' ' && edge)) AppendHex(out, c);
        else if (c >= 0x80) {
            const size_t length = Utf8SequenceLength(bytes, i);
            // Just this byte is escaped; the scan goes on with the next one, which may start a
            // sound sequence.
            if (length == 0) { AppendHex(out, c); continue; }
            out.append(bytes, i, length);
            // The loop's own ++i takes the last step past the sequence.
            i += length - 1;
        } else if (std::char_traits<char>::find(extra, std::char_traits<char>::length(extra), char(c)) ||
                   (i == 0 && (c == ';' || c == '#' || c == '[')))
            AppendHex(out, c);
        else out += char(c);
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Dropping '\r' at the end makes lines ending in CR LF read like those ending in LF.
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

// `raw` is what gets written back; `name` and `value` serve lookups, so an edit must change `raw`
// to have an effect.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string raw;
    std::string name;  // section name or key, unescaped
    std::string value;
};

std::vector<Line> Parse(const std::string& content)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        // A last line without a newline still counts. Serialize ends each line with one, so an
        // edit adds it.
        if (end == std::string::npos) end = content.size();
        Line line;
        line.raw = content.substr(start, end - start);
        const std::string text = Trim(line.raw);
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            line.kind = Line::Section;
            // Trimming comes before unescaping; the other way round, blanks written as \x20 would
            // be lost.
            line.name = UnescapeProfileText(Trim(text.substr(1, text.size() - 2)));
        } else if (!text.empty() && text[0] != ';' && text[0] != '#') {
            // The first '=' splits the line, so a value may hold more of them, while one in a key
            // has to be escaped.
            const size_t equals = text.find('=');
            if (equals != std::string::npos && equals > 0) {
                line.kind = Line::Entry;
                line.name = UnescapeProfileText(Trim(text.substr(0, equals)));
                line.value = UnescapeProfileText(Trim(text.substr(equals + 1)));
            }
        }
        // Lines of kind Other are kept too, or an edit would drop comments and blank lines from
        // the file.
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Index of each entry line of app/key, in file order. Entries before any section belong to none.
std::vector<size_t> FindEntries(const std::vector<Line>& lines, const std::string& app, const std::string& key)
{
    std::vector<size_t> found;
    bool inApp = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Sections that share a name are searched as if they were one.
        if (lines[i].kind == Line::Section) inApp = lines[i].name == app;
        else if (inApp && lines[i].kind == Line::Entry && lines[i].name == key) found.push_back(i);
    }
    return found;
}

// Reads a whole file; false when it cannot be read (a missing file is not an error for ENOENT).
bool ReadFile(const std::string& path, std::string& content)
{
    content.clear();
    // Non-blocking: a FIFO in the file's place reads as empty instead of waiting for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, and EditUserFile tells a missing file from other failures by
            // it.
            const int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        content.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

// A linked profile (dotfile managers) stays a link: its target is written.
Result<void> WriteProfileFile(const std::string& path, const std::string& content)
{
    // The target is resolved to learn which directory must exist; ReplaceFile is given the path as
    // it came.
    const Result<std::string> target = FinalLinkTarget(path);
    if (!target) return target.error();
    if (Result<void> made = EnsureDirectory(ParentDirectory(*target)); !made) return made;
    return ReplaceFile(path, content);
}

std::string Serialize(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& line : lines) {
        out += line.raw;
        out += '\n';
    }
    return out;
}

// One mutex serves the user files of all Profile objects. It orders the threads of this process,
// not other programs.
std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Reads, edits and replaces the user file under the process-wide write lock.
template <class Edit>
Result<void> EditUserFile(const std::string& path, Edit edit)
{
    // Held until the file is replaced: otherwise two threads could start from the same old text,
    // and the later write would undo the earlier one.
    std::lock_guard lock(WriteMutex());
    std::string content;
    // A missing file leaves `content` empty and the edit starts from nothing. Other read errors
    // stop here, before existing content could be overwritten.
    if (!ReadFile(path, content) && errno != ENOENT) return Error::Last(path, ErrnoContext::File, "ReadFile");
    std::vector<Line> lines = Parse(content);
    if (!edit(lines)) return {};  // nothing changed
    return WriteProfileFile(path, Serialize(lines));
}

}  // namespace

std::string EscapeProfileText(const std::string& bytes) { return Escape(bytes, ""); }

std::string UnescapeProfileText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '\\') out += '\\';
        else if (next == 'n') out += '\n';
        else if (next == 'r') out += '\r';
        else if (next == 't') out += '\t';
        else if (next == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
            // "\x41" gives 4 * 16 + 1 = 65, the letter A; i += 3 and the loop's ++i pass its four
            // characters.
            out += char(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
            continue;
        } else {
            // Just the backslash is consumed, and the next character takes its normal turn, so
            // "\q" stays "\q".
            out += '\\';  // not an escape: keep it as written
            continue;
        }
        ++i;
    }
    return out;
}

Profile::Profile(std::string userFile, std::vector<std::string> systemFiles)
    : userFile_(std::move(userFile)), systemFiles_(std::move(systemFiles))
{
}

Profile Profile::user()
{
    std::vector<std::string> system;
    for (const std::string& dir : XdgConfigDirs()) system.push_back(dir + "/vandrel/profile.ini");
    return Profile(XdgConfigHome() + "/vandrel/profile.ini", std::move(system));
}

std::optional<std::string> Profile::queryString(const std::string& app, const std::string& key) const
{
    // Read fresh each time: the files are small and another program may have changed them.
    auto lookup = [&](const std::string& path) -> std::optional<std::string> {
        std::string content;
        // A file that cannot be read counts as one without the key, and the search goes on with
        // the next.
        if (!ReadFile(path, content)) return std::nullopt;
        const std::vector<Line> lines = Parse(content);
        const std::vector<size_t> found = FindEntries(lines, app, key);
        if (found.empty()) return std::nullopt;
        // With repeated keys the first wins. An entry with an empty value also counts as found and
        // hides the system files' values.
        return lines[found.front()].value;
    };
    if (auto value = lookup(userFile_)) return value;
    for (const std::string& path : systemFiles_)
        if (auto value = lookup(path)) return value;
    return std::nullopt;
}

int Profile::queryInt(const std::string& app, const std::string& key, int defaultValue) const
{
    const std::optional<std::string> value = queryString(app, key);
    if (!value) return defaultValue;
    const std::string text = Trim(*value);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // At least one digit must follow the optional sign: "-5px" gives -5, while "+ 3" gives the
    // default.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return defaultValue;
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        // Stopping here keeps long digit strings from overflowing `number`. The limit is one above
        // INT_MAX so that 2147483648 with a minus sign still gives exactly INT_MIN.
        if (number > static_cast<long long>(INT_MAX) + 1) break;  // saturate below
    }
    if (negative) number = -number;
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return int(number);
}

Result<void> Profile::writeString(const std::string& app, const std::string& key, const std::string& value)
{
    // A line "=value" is not an entry when read, so an empty key could never be read back.
    if (key.empty()) return Error::FromErrno(EINVAL, userFile_, ErrnoContext::Other, "Profile::writeString");
    // An '=' in the key becomes \x3D, so Parse splits the line at the right place.
    const std::string entry = Escape(key, "=") + "=" + EscapeProfileText(value);
    return EditUserFile(userFile_, [&](std::vector<Line>& lines) {
        std::vector<size_t> found = FindEntries(lines, app, key);
        if (!found.empty()) {
            lines[found.front()].raw = entry;
            // Later duplicates go, from the back so that the indices still to be used stay valid;
            // the first, which queries return, holds the new value.
            for (size_t k = found.size(); k-- > 1;) lines.erase(lines.begin() + long(found[k]));
            return true;
        }
        // Append after the last entry of the application's first section.
        Line line{Line::Entry, entry, key, value};
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Section || lines[i].name != app) continue;
            // With the header at 0, an entry at 1 and a blank line at 2, the new entry goes in at
            // 2, and the blank still separates the next section. Without entries it goes right
            // below the header.
            size_t insertAt = i + 1;
            for (size_t j = i + 1; j < lines.size() && lines[j].kind != Line::Section; ++j)
                if (lines[j].kind == Line::Entry) insertAt = j + 1;
            lines.insert(lines.begin() + long(insertAt), std::move(line));
            return true;
        }
        // A blank line sets the new section off from the text before it; an empty file gets none.
        if (!lines.empty() && !Trim(lines.back().raw).empty()) lines.push_back(Line{});
        lines.push_back(Line{Line::Section, "[" + Escape(app, "[]") + "]", app, {}});
        lines.push_back(std::move(line));
        return true;
    });
}

Result<void> Profile::removeKey(const std::string& app, const std::string& key)
{
    return EditUserFile(userFile_, [&](std::vector<Line>& lines) {
        const std::vector<size_t> found = FindEntries(lines, app, key);
        // All duplicates go, or a later one would become the value; erasing from the back keeps
        // the remaining indices valid.
        for (size_t k = found.size(); k-- > 0;) lines.erase(lines.begin() + long(found[k]));
        // False when nothing matched: the file is not rewritten, a missing one is not created, and
        // the call still succeeds.
        return !found.empty();
    });
}

}  // namespace platform
