#pragma once
// Finding bytes in a viewer's text. Case-sensitive search compares bytes; case-blind search
// compares ASCII letters without case and, when the searched text has other letters, every
// character by its simple case folding (decoded by the viewer's rule).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/TextSource.h"

namespace viewer {

class Searcher {
public:
    static constexpr std::size_t npos = std::size_t(-1);

    Searcher(std::string needle, bool caseSensitive);
    // The first match in `haystack` that starts before `startsBefore`; its byte length (which
    // may differ from the needle's when letters fold across lengths) in *length.
    std::size_t find(std::string_view haystack, std::size_t startsBefore, std::size_t* length) const;
    // Bytes a match may take at most: blocks searched one after the other overlap by this.
    std::size_t longestMatch() const;
    bool empty() const { return needle_.empty(); }

private:
    std::size_t findBytes(std::string_view haystack, std::size_t startsBefore) const;
    std::size_t findFolded(std::string_view haystack, std::size_t startsBefore, std::size_t* length) const;
    bool matchesFolded(std::string_view at, std::size_t* length) const;

    std::string needle_;
    bool caseSensitive_;
    bool folded_ = false;            // case-blind with letters beyond ASCII
    std::vector<char32_t> foldedNeedle_;
};

struct SearchResult {
    bool found = false;
    bool stopped = false;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Searches from `from` to the end in blocks; `progress(offset)` after each block, `stop`
// checked between blocks.
SearchResult SearchSource(const TextSource& source, std::uint64_t from, const Searcher& searcher,
                          const std::function<bool()>& stop, const std::function<void(std::uint64_t)>& progress);

}  // namespace viewer
