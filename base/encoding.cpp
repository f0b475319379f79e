/*
 * Converts text between UTF-8, UTF-16 and legacy code pages. UTF-8 and UTF-16 are converted by
 * hand through DecodeUtf8 and AppendUtf8, which put U+FFFD in place of malformed input. Legacy
 * code pages go through iconv, via the Iconv wrapper and Convert. Convert keeps going past input
 * it cannot convert by writing a replacement and skipping input; each direction picks its own
 * skip.
 */
#include "base/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace wexo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Returns U+FFFD for a
// malformed sequence (consuming one byte).
char32_t DecodeUtf8(std::string_view text, size_t& i) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length, so overlong forms fail the check
        // below: C0 80 decodes to 0, below 0x80.
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence cut off at the end consumes only its lead byte.
    if (i + len > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and surrogate code points.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (Ok()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Runs iconv over the whole input. On a byte sequence it cannot convert it
// appends `bad` and skips `skip` bytes of input (at least one).
std::string Convert(const Iconv& cd, std::string_view in, std::string_view bad,
                    size_t (*skip)(std::string_view rest)) {
    std::string out;
    // A first guess at the output size; it grows whenever iconv reports E2BIG.
    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t r = iconv(cd.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
        // iconv moves the output pointer, so the written length is taken from what is left.
        used = out.size() - outLeft;
        // iconv returns -1 each time it stops early; any other value means it converted all the
        // input.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // iconv has already moved inPtr past what it converted, so the loop resumes there with
            // a doubled buffer.
            out.resize(out.size() * 2);
        } else {
            // EILSEQ or EINVAL (truncated sequence at the end).
            out.replace(used, bad.size(), bad);
            used += bad.size();
            // Keeps at least 16 free bytes past the written part before iconv resumes.
            if (out.size() < used + 16) out.resize(out.size() * 2 + 16);
            size_t n = skip(std::string_view(inPtr, inLeft));
            inPtr += n;
            inLeft -= n;
            // Resets the conversion state so that converting starts afresh after the skipped
            // bytes.
            iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    out.resize(used);
    return out;
}

size_t SkipOneByte(std::string_view) { return 1; }

// Skips the whole UTF-8 character, so one character the code page lacks gives a single "?" rather
// than one per byte; a malformed byte is skipped alone.
size_t SkipOneUtf8Char(std::string_view rest) {
    size_t i = 0;
    DecodeUtf8(rest, i);
    return i;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = DecodeUtf8(utf8, i);
        // Code points above the BMP become a surrogate pair: U+1F600 gives 0xF600, then 0xD83D and
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one is combined; a high surrogate on its own, or a
        // stray low surrogate, becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = kReplacement;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        if (DecodeUtf8(text, i) == kReplacement) {
            // A genuine U+FFFD is three bytes EF BF BD.
            if (i - start != 3) return false;
        }
    }
    return true;
}

std::string LegacyToUtf8(std::string_view text, const char* codePage) {
    Iconv cd("UTF-8", codePage);
    // iconv_open fails for a code page it does not know, and the text is then returned unchanged.
    if (!cd.Ok()) return std::string(text);
    return Convert(cd, text, "\xEF\xBF\xBD", SkipOneByte);
}

std::string Utf8ToLegacy(std::string_view utf8, const char* codePage) {
    Iconv cd(codePage, "UTF-8");
    if (!cd.Ok()) return std::string(utf8);
    return Convert(cd, utf8, "?", SkipOneUtf8Char);
}

}  // namespace wexo
