#pragma once
// Writing a whole file so that readers see either the old contents or the complete new ones.

#include <cstdint>
#include <span>
#include <string>

namespace sorvel {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`.
// On failure the file at `path` is untouched, no temporary is left, and the system's reason is
// returned; an empty string means success.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace sorvel
