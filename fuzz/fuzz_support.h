#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// A finding of a target beyond a crash: a property that must hold for every
// input. Aborting makes libFuzzer keep the input.
#define WEXO_FUZZ_CHECK(condition)      \
    do {                                \
        if (!(condition)) std::abort(); \
    } while (false)

inline std::string_view FuzzText(const uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}
