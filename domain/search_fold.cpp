/*
 * Folds text for case-insensitive matching. ASCII letters are lowercased byte by byte. A
 * well-formed UTF-8 sequence is looked up by code point in kFolds and replaced by the folded text
 * listed there, or copied unchanged when it is absent. Both the search index and the queries pass
 * through FoldForSearch, so they fold alike.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "domain/search.h"

namespace wexo {

namespace {

struct Fold {
    std::uint32_t nCodePoint;
    const char* sFolded;
};

constexpr Fold kFolds[] = {
#include "search_fold_table.inc"
};

// The binary search in FoldForSearch needs kFolds to be sorted by code point; this checks that at
// compile time.
static_assert(std::is_sorted(std::begin(kFolds), std::end(kFolds),
                             [](const Fold& a, const Fold& b) {
                                 return a.nCodePoint < b.nCodePoint;
                             }));

// The code point of the UTF-8 sequence at text[at], and its length; 0 when
// the bytes there are not a well-formed sequence.
std::size_t DecodeAt(std::string_view text, std::size_t at, std::uint32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so the range starts at
    // 0xC2. Overlong three- and four-byte forms, and code points above 0x10FFFF, are rejected
    // after decoding.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is treated as malformed.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    return length;
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++at;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t length = DecodeAt(text, at, cp);
        // A malformed byte is copied alone and decoding resumes at the next byte, so bad input
        // still passes through unchanged.
        if (length == 0) {
            folded += static_cast<char>(c);
            ++at;
            continue;
        }
        const Fold* fold = std::lower_bound(
            std::begin(kFolds), std::end(kFolds), cp,
            [](const Fold& f, std::uint32_t value) { return f.nCodePoint < value; });
        if (fold != std::end(kFolds) && fold->nCodePoint == cp)
            folded += fold->sFolded;
        else
            folded.append(text.substr(at, length));
        at += length;
    }
    return folded;
}

}  // namespace wexo
