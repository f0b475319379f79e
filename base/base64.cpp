/*
 * Encodes bytes as Base64 and decodes it back through one 64-character alphabet. The encoder
 * indexes the alphabet by 6-bit values, and the decoder uses a 256-entry table built from it at
 * compile time.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace wexo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    // Every byte starts at -1, so the decoder skips any byte outside the alphabet, such as "=", CR
    // or LF.
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes, bool lineBreaks) {
    std::string out;
    // Four characters for each started 3-byte group, scaled by 82/80 for a CRLF after every 80,
    // plus slack: 60 bytes give 80 characters, then 82.
    out.reserve((bytes.size() + 2) / 3 * 4 * 82 / 80 + 4);
    size_t column = 0;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Packs three bytes into 24 bits, high byte first; each 6-bit slice, from the top down,
        // picks one character.
        uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                     static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
        column += 4;
        // Only full groups advance the column, so a CRLF comes after every 20 groups.
        if (lineBreaks && column == 80) {
            out += "\r\n";
            column = 0;
        }
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The one or two leftover bytes are padded with zero bits: one byte 0x4D gives "TQ==".
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int count = 0;
    for (char c : text) {
        const int v = kDecode[static_cast<unsigned char>(c)];
        if (v < 0) continue;
        // Each alphabet character adds 6 bits; four of them fill the 24 bits of three bytes.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>((acc >> 16) & 0xFF);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            acc = 0;
            count = 0;
        }
    }
    // Three characters hold 18 bits, two bytes plus 2 fill bits, hence the shifts by 10 and 2; two
    // hold 12 bits, one byte plus 4 fill bits.
    if (count == 3) {
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    } else if (count == 2) {
        out += static_cast<char>((acc >> 4) & 0xFF);
    }
    return out;
}

}  // namespace wexo
