/*
 * Decodes request bodies and gzips responses with zlib and brotli. DecodeContent picks a decoder
 * from the Content-Encoding value, and each decoder works through a fixed stack buffer, checking
 * the output limit before appending each chunk. AcceptsGzip reads an Accept-Encoding list, and
 * Gzip compresses in one pass into a buffer sized by deflateBound.
 */
#include "content_coding.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <memory>

#include "http_message.h"

namespace wexo::server {

namespace {

// Strips only spaces and tabs, the whitespace allowed around header list items.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// windowBits: 15 + 32 reads gzip or zlib, -15 raw deflate.
Decoded Inflate(std::string_view body, int windowBits, std::size_t limit, std::string* out) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return Decoded::kBad;
    // guard calls inflateEnd on every return after a successful init.
    std::unique_ptr<z_stream, int (*)(z_streamp)> guard(&z, inflateEnd);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    char buffer[16384];
    out->clear();
    while (true) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        int r = inflate(&z, Z_NO_FLUSH);
        std::size_t produced = sizeof buffer - z.avail_out;
        // The check comes before the append, so out never exceeds limit. With limit 20000 and
        // 16384 bytes already out, a chunk of more than 3616 bytes fails.
        if (out->size() + produced > limit) return Decoded::kTooLarge;
        out->append(buffer, produced);
        // Input left after the end of the stream, such as a second gzip member, counts as bad.
        if (r == Z_STREAM_END) return z.avail_in == 0 ? Decoded::kOk : Decoded::kBad;
        if (r != Z_OK) return Decoded::kBad;
        if (z.avail_in == 0 && produced == 0) return Decoded::kBad;  // cut short
    }
}

// Same loop as Inflate, on the brotli decoder. Since the whole body is given at once, needing more
// input falls to kBad.
Decoded Unbrotli(std::string_view body, std::size_t limit, std::string* out) {
    std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) return Decoded::kBad;
    const uint8_t* next = reinterpret_cast<const uint8_t*>(body.data());
    std::size_t available = body.size();
    out->clear();
    uint8_t buffer[16384];
    while (true) {
        uint8_t* nextOut = buffer;
        std::size_t availableOut = sizeof buffer;
        BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &available, &next,
                                                              &availableOut, &nextOut, nullptr);
        std::size_t produced = sizeof buffer - availableOut;
        if (out->size() + produced > limit) return Decoded::kTooLarge;
        out->append(reinterpret_cast<const char*>(buffer), produced);
        if (r == BROTLI_DECODER_RESULT_SUCCESS)
            return available == 0 ? Decoded::kOk : Decoded::kBad;
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        return Decoded::kBad;  // an error, or the input ended before the stream did
    }
}

}  // namespace

Decoded DecodeContent(std::string_view coding, std::string_view body, std::size_t limit,
                      std::string* out) {
    coding = Trim(coding);
    // An absent or identity coding copies the body, still bounded by limit.
    if (coding.empty() || SameName(coding, "identity")) {
        if (body.size() > limit) return Decoded::kTooLarge;
        out->assign(body);
        return Decoded::kOk;
    }
    if (SameName(coding, "gzip") || SameName(coding, "x-gzip"))
        return Inflate(body, 15 + 32, limit, out);
    if (SameName(coding, "deflate")) {
        // Meant to be zlib; some clients send raw deflate.
        Decoded d = Inflate(body, 15 + 32, limit, out);
        // Only a kBad zlib attempt is retried as raw deflate; kTooLarge stands.
        return d == Decoded::kBad ? Inflate(body, -15, limit, out) : d;
    }
    if (SameName(coding, "br")) return Unbrotli(body, limit, out);
    return Decoded::kUnknownCoding;
}

// Answers from the first gzip or x-gzip item: true unless its first parameter is a zero q. "br,
// gzip;q=0.5" gives true, "gzip;q=0" false, and a bare "*" counts for nothing.
bool AcceptsGzip(std::string_view header) {
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        std::size_t semi = item.find(';');
        std::string_view name = Trim(item.substr(0, semi));
        if (!SameName(name, "gzip") && !SameName(name, "x-gzip")) continue;
        if (semi == std::string_view::npos) return true;
        std::string_view param = Trim(item.substr(semi + 1));
        if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
            std::string_view q = Trim(param.substr(2));
            // q=0, q=0.0, q=0.000: refused.
            bool zero =
                !q.empty() && q[0] == '0' && q.find_first_not_of("0.", 0) == std::string_view::npos;
            return !zero;
        }
        return true;
    }
    return false;
}

std::string Gzip(std::string_view text) {
    z_stream z{};
    // windowBits 15 + 16 makes zlib write a gzip wrapper, and deflateBound sizes out so that one
    // Z_FINISH call completes.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::unique_ptr<z_stream, int (*)(z_streamp)> guard(&z, deflateEnd);
    std::string out;
    out.resize(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) return std::string();
    // Shrinks the bound-sized buffer to the bytes actually written.
    out.resize(z.total_out);
    return out;
}

}  // namespace wexo::server
