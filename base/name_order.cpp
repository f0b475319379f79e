#include "base/name_order.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace wexo {

namespace {

// First GB2312 position (row × 100 + column) of each pinyin initial; the
// letter's range ends where the next one begins, the last one at 5589.
struct InitialRange {
    int nFirst;
    char cLetter;
};

constexpr InitialRange kInitials[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'},
    {2433, 'G'}, {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'},
    {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'},
    {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
};
constexpr int kLastPosition = 5589;

// The pinyin initial of a GB2312 position, or 0 outside the table.
char InitialOf(int position) {
    if (position < kInitials[0].nFirst || position > kLastPosition) return 0;
    char letter = 0;
    for (const InitialRange& range : kInitials) {
        if (position < range.nFirst) break;
        letter = range.cLetter;
    }
    return letter;
}

size_t Utf8SequenceLength(std::string_view rest) {
    const auto b = static_cast<std::uint8_t>(rest[0]);
    size_t len = 1;
    if ((b & 0xE0) == 0xC0) len = 2;
    else if ((b & 0xF0) == 0xE0) len = 3;
    else if ((b & 0xF8) == 0xF0) len = 4;
    if (len > rest.size()) return 1;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<std::uint8_t>(rest[k]) & 0xC0) != 0x80) return 1;
    return len;
}

// The converter is costly to open and not shareable between threads: one per
// thread, kept for the thread's life.
class GbkConverter {
public:
    GbkConverter() : m_cd(iconv_open("GBK", "UTF-8")) {}
    ~GbkConverter() {
        if (Ok()) iconv_close(m_cd);
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Characters GBK lacks become "?", as the system's conversion does.
    std::string Convert(std::string_view utf8) {
        std::string out(utf8.size() * 2 + 8, '\0');
        char* in = const_cast<char*>(utf8.data());
        size_t inLeft = utf8.size();
        size_t used = 0;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char* outPtr = out.data() + used;
            size_t outLeft = out.size() - used;
            const size_t r = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (used >= out.size()) out.resize(out.size() * 2);
            out[used++] = '?';
            const size_t skip = Utf8SequenceLength(std::string_view(in, inLeft));
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<std::uint8_t>(c) >= 0x80) return false;
    return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

NameSortKey::NameSortKey(std::string_view name) {
    if (IsAscii(name)) {
        m_sKey.reserve(name.size());
        for (char c : name) m_sKey += Lower(c);
        return;
    }
    thread_local GbkConverter converter;
    const std::string gbk = converter.Ok() ? converter.Convert(name) : std::string(name);
    m_sKey.reserve(gbk.size());
    char previous = 0;
    for (size_t i = 0; i < gbk.size(); ++i) {
        const auto b0 = static_cast<std::uint8_t>(gbk[i]);
        // A GBK lead byte always starts a two-byte character; stepping over
        // the whole character keeps the pairs aligned after a character of
        // the GBK extensions.
        if (b0 > 0x80 && i + 1 < gbk.size()) {
            const auto b1 = static_cast<std::uint8_t>(gbk[i + 1]);
            ++i;
            m_bChinese = true;
            char letter = 0;
            if (b0 > 160 && b1 > 160) letter = InitialOf((b0 - 160) * 100 + (b1 - 160));
            if (letter == 0) letter = previous;
            if (letter != 0) {
                m_sKey += Lower(letter);
                previous = letter;
            }
            continue;
        }
        m_sKey += Lower(static_cast<char>(b0));
    }
}

bool NameLess(std::string_view a, std::string_view b) {
    if (a.empty()) return !b.empty();
    if (b.empty()) return false;
    return NameSortKey(a) < NameSortKey(b);
}

}  // namespace wexo
