/*
 * Finds a needle in two ways: as raw bytes, sixteen starts at a time, or, when a case-blind needle
 * has bytes beyond ASCII, as decoded characters compared by case folding. The constructor settles
 * the way once and find() follows it. SearchSource passes a source through find() block by block,
 * with an overlap as long as the longest match. Each block is searched under the fault guard, so
 * nothing below find() may allocate, lock or throw.
 */
#include "viewer/TextSearch.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <emmintrin.h>

#include "viewer/MappedRead.h"
#include "viewer/TextDecoding.h"

namespace viewer {

namespace {

// Bytes from 0x80 up pass through unchanged, so the case-blind byte search still compares them
// exactly.
unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char32_t Fold(char32_t ch) { return QChar::toCaseFolded(ch); }

constexpr std::uint64_t kSearchBlock = 8u << 20;

}  // namespace

Searcher::Searcher(std::string needle, bool caseSensitive) : needle_(std::move(needle)), caseSensitive_(caseSensitive)
{
    // An ASCII needle keeps to the byte search even when case-blind. A needle "k" therefore does
    // not match the Kelvin sign U+212A, although that folds to k.
    if (caseSensitive_ || IsAscii(needle_)) return;
    folded_ = true;
    for (std::size_t at = 0; at < needle_.size();) {
        std::size_t length;
        foldedNeedle_.push_back(Fold(DecodeOne(std::string_view(needle_).substr(at), &length)));
        at += length;
    }
}

std::size_t Searcher::longestMatch() const
{
    // A folded character may be up to four bytes long in the text whatever its length here.
    return folded_ ? foldedNeedle_.size() * 4 : needle_.size();
}

std::size_t Searcher::find(std::string_view haystack, std::size_t startsBefore, std::size_t* length) const
{
    if (needle_.empty()) return npos;
    if (folded_) return findFolded(haystack, startsBefore, length);
    *length = needle_.size();
    return findBytes(haystack, startsBefore);
}

// Sixteen candidate starts at a time: the first and the last needle byte (each in both ASCII
// cases when case-blind) must both be there before the bytes between are compared.
std::size_t Searcher::findBytes(std::string_view haystack, std::size_t startsBefore) const
{
    const std::size_t m = needle_.size();
    if (haystack.size() < m) return npos;
    // Bounded by the caller and by the room the needle needs: in 20 bytes a needle of 5 can start
    // at 15 at the latest, so `last` is at most 16.
    const std::size_t last = std::min(startsBefore, haystack.size() - m + 1);
    const auto* h = reinterpret_cast<const unsigned char*>(haystack.data());
    const auto* n = reinterpret_cast<const unsigned char*>(needle_.data());
    const bool blind = !caseSensitive_;
    const unsigned char first0 = blind ? AsciiLower(n[0]) : n[0], first1 = blind ? AsciiUpper(n[0]) : n[0];
    const unsigned char last0 = blind ? AsciiLower(n[m - 1]) : n[m - 1], last1 = blind ? AsciiUpper(n[m - 1]) : n[m - 1];
    auto middleMatches = [&](const unsigned char* at) {
        // A needle of one byte has no middle, and m - 2 would wrap round to a huge length.
        if (!blind) return std::memcmp(at + 1, n + 1, m > 2 ? m - 2 : 0) == 0;
        for (std::size_t i = 1; i + 1 < m; ++i)
            if (AsciiLower(at[i]) != AsciiLower(n[i])) return false;
        return true;
    };
    const __m128i f0 = _mm_set1_epi8(char(first0)), f1 = _mm_set1_epi8(char(first1));
    const __m128i l0 = _mm_set1_epi8(char(last0)), l1 = _mm_set1_epi8(char(last1));
    std::size_t i = 0;
    // The bound covers the second load too: its last byte is i + m + 14, at most last + m - 2,
    // which is still below the haystack's size.
    for (; i + 16 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
        const __m128i both = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                           _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
        unsigned mask = unsigned(_mm_movemask_epi8(both));
        // Bit k stands for the start i + k. Taking the lowest bit first returns the earliest
        // match, and mask & (mask - 1) clears it: 1010 becomes 1000.
        while (mask) {
            const std::size_t at = i + std::size_t(__builtin_ctz(mask));
            if (middleMatches(h + at)) return at;
            mask &= mask - 1;
        }
    }
    // Fewer than sixteen starts are left here; they are tested one by one, as a full load could
    // read past the end.
    for (; i < last; ++i)
        if ((h[i] == first0 || h[i] == first1) && (h[i + m - 1] == last0 || h[i + m - 1] == last1) &&
            middleMatches(h + i))
            return i;
    return npos;
}

bool Searcher::matchesFolded(std::string_view at, std::size_t* length) const
{
    std::size_t used = 0;
    for (char32_t wanted : foldedNeedle_) {
        if (used >= at.size()) return false;
        std::size_t step;
        if (Fold(DecodeOne(at.substr(used), &step)) != wanted) return false;
        used += step;
    }
    *length = used;
    return true;
}

std::size_t Searcher::findFolded(std::string_view haystack, std::size_t startsBefore, std::size_t* length) const
{
    const std::size_t last = std::min(startsBefore, haystack.size());
    for (std::size_t i = 0; i < last; ++i) {
        if ((static_cast<unsigned char>(haystack[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (matchesFolded(haystack.substr(i), length)) return i;
    }
    return npos;
}

SearchResult SearchSource(const TextSource& source, std::uint64_t from, const Searcher& searcher,
                          const std::function<bool()>& stop, const std::function<void(std::uint64_t)>& progress)
{
    SearchResult result;
    if (searcher.empty()) return result;
    const std::uint64_t size = source.size();
    const std::uint64_t overlap = searcher.longestMatch();
    ReadBuffer scratch;
    // The view reaches `overlap` bytes beyond the step, so a match that starts on a block's last
    // byte is seen whole. Starts inside the overlap are left to the next block, which begins
    // there.
    for (std::uint64_t at = from; at < size; at += kSearchBlock) {
        if (stop()) {
            result.stopped = true;
            return result;
        }
        source.prefetch(at, kSearchBlock + overlap);
        const std::string_view block = source.view(at, kSearchBlock + overlap, scratch);
        std::size_t length = 0;
        std::size_t hit = Searcher::npos;
        if (!GuardedRead([&] { hit = searcher.find(block, kSearchBlock, &length); })) return result;  // cut shorter
        if (hit != Searcher::npos) {
            result.found = true;
            result.offset = at + hit;
            result.length = length;
            return result;
        }
        // The overlap is not released, since the next block reads it again.
        source.release(at, kSearchBlock);
        if (progress) progress(std::min(size, at + kSearchBlock));
    }
    return result;
}

}  // namespace viewer
