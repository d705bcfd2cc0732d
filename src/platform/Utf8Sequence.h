// The one rule of what counts as a character in file-name bytes: a well-formed UTF-8 sequence
// (shortest form, no surrogate, nothing above U+10FFFF); any other byte stands alone.
#pragma once
#include <cstddef>
#include <string_view>

namespace platform {

// Length of the valid UTF-8 sequence starting at `at` (s[at] exists); 0 when the byte there
// starts none (overlong forms, surrogates and cut sequences included).
inline size_t Utf8SequenceLength(std::string_view s, size_t at)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > s.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
    return length;
}

}  // namespace platform
