// SPDX-License-Identifier: MIT
#pragma once
// Writing a whole file for the window's Save and for the renderer: readers see either the old
// contents or the complete new ones wherever the system allows it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sorvel {

// Makes `bytes` the whole contents of `path`, creating the file or replacing the one there.
// A regular file is written to a temporary beside it, flushed to disk and renamed over it, keeping
// the replaced file's permission bits. Where no file can be created beside it (a writable file in a
// folder the user cannot write to) the file is rewritten in place, its space reserved first so that
// a full disk leaves the old contents. A named pipe or a device is written to as it is; a pipe
// nobody reads from is refused at once rather than waited on.
// Returns 0 on success, otherwise the error number of the call that failed; nothing is left behind.
int WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// A file written piece by piece, for output too long to hold in memory, that appears whole or not
// at all. A regular file (new, or replacing one the user may write) is written to a nameless file
// in its folder where the file system has them, otherwise to a temporary beside it; Commit flushes
// it to disk and gives it the file's name. Until then the target is untouched, and an error, a
// Discard or the destructor leaves nothing behind: a nameless file vanishes even if the process is
// killed. Unlike WriteWholeFile there is no rewriting in place, which a failure would leave half
// done. A named pipe or a device is written to as it is, as by WriteWholeFile.
class StreamingFile {
 public:
  StreamingFile() = default;
  ~StreamingFile();
  StreamingFile(const StreamingFile&) = delete;
  StreamingFile& operator=(const StreamingFile&) = delete;

  // Opens `path` for `size` bytes; for a regular file the space is reserved at once, so a full
  // disk refuses before anything is written. 0, or the error number of the call that failed.
  int Open(const std::string& path, uint64_t size);
  // Appends `bytes`. 0, or the error number; after an error the file is discarded.
  int Write(std::span<const uint8_t> bytes);
  // Flushes the file to disk and puts it in place. 0, or the error number; nothing is left then.
  int Commit();
  // Gives the file up: a regular file's temporary is removed.
  void Discard();

 private:
  int fd_ = -1;
  bool stream_ = false;          // a pipe or a device, written directly
  bool nameless_ = false;        // opened with O_TMPFILE
  uint64_t written_ = 0;         // bytes written so far
  std::string target_;           // the path the file gets, through any symbolic links
  std::vector<char> temporary_;  // the temporary's name, NUL-terminated; empty while it has none
};

// Writes all of `bytes` to an open descriptor (standard output), retrying after interruptions; a
// reader that went away is EPIPE, not the end of the process. 0, or the error number.
int WriteToDescriptor(int fd, std::span<const uint8_t> bytes);

// Removes the temporary file of every StreamingFile that has one, from a signal handler that then
// ends the process: async-signal-safe, and it leaves the objects unusable.
void RemoveTemporaryFilesOnSignal();

}  // namespace sorvel
