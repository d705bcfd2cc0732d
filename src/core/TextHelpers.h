// Text helpers shared by menus, titles and messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Shortens a path of `maximum` or more bytes to at most maximum - 1 by replacing the middle
// with "/.../" and keeping the last component (or its end). Shorter paths come back as they
// are. For an absolute path the first component is empty, so the result reads "/.../name".
std::string AbbreviatePath(std::string source, size_t maximum);
// A window's name ("dir/mask") shortened like a path, to at most maximum - 1, keeping the
// last directory before the mask: "3./.../Documents/*".
std::string AbbreviateWindowName(const std::string& name, size_t maximum);

// A name as `ls` shows it on a terminal, for text that may be pasted into a shell: unchanged
// unless it holds control characters (C0, DEL, C1 in UTF-8); then in single quotes, each run
// of them as a $'...' escape: "a\nb" gives 'a'$'\n''b'. Pasted, it is one word that runs nothing.
std::string QuoteForTerminal(std::string_view name);

// Decimal digits with a comma between groups of three: 1234567 -> "1,234,567".
std::string FormatThousands(uint64_t value);

}  // namespace core
