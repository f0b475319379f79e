#pragma once

#include <cstddef>

namespace wexo {

// Fills the buffer with bytes from the operating system's random source.
// Returns 0, or the errno value when no bytes could be had.
int RandomBytes(void* buffer, std::size_t size);

}  // namespace wexo
