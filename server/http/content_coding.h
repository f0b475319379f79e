#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wexo::server {

enum class Decoded { kOk, kUnknownCoding, kBad, kTooLarge };

// Undoes a request body's Content-Encoding ("gzip", "x-gzip", "deflate",
// "br", "identity" or none) into *out, which may grow to `limit` bytes at
// most: a small bomb must not become a large body.
Decoded DecodeContent(std::string_view coding, std::string_view body, std::size_t limit,
                      std::string* out);

// Whether an Accept-Encoding header takes gzip (and does not refuse it
// with q=0).
bool AcceptsGzip(std::string_view acceptEncoding);

// gzip of the text; empty when compression fails.
std::string Gzip(std::string_view text);

}  // namespace wexo::server
