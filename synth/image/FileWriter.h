// SPDX-License-Identifier: MIT
#pragma once
// Writing a whole file for the window's Save and for the renderer: readers see either the old
// contents or the complete new ones wherever the system allows it.

#include <cstdint>
#include <span>
#include <string>

namespace sorvel {

// Makes `bytes` the whole contents of `path`, creating the file or replacing the one there.
// A regular file is written to a temporary beside it, flushed to disk and renamed over it, keeping
// the replaced file's permission bits. Where no file can be created beside it (a writable file in a
// folder the user cannot write to) the file is rewritten in place, its space reserved first so that
// a full disk leaves the old contents. A named pipe or a device is written to as it is; a pipe
// nobody reads from is refused at once rather than waited on.
// Returns 0 on success, otherwise the error number of the call that failed; nothing is left behind.
int WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace sorvel
