// SPDX-License-Identifier: MIT
#include "io/FileWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace sorvel {
namespace {

// A reader that goes away must give EPIPE, not end the process with SIGPIPE: the signal is held
// back on this thread while writing, and one raised meanwhile is taken off again.
class HoldBackSigpipe {
 public:
  HoldBackSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~HoldBackSigpipe() {
    if (!alreadyPending_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  HoldBackSigpipe(const HoldBackSigpipe&) = delete;
  HoldBackSigpipe& operator=(const HoldBackSigpipe&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t saved_{};
  bool alreadyPending_ = false;
};

// 0, or the error number of the write that failed.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  HoldBackSigpipe hold;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return 0;
}

// Closes `fd`; the first error of the sequence wins, as it is the one that explains the failure.
int CloseKeepingFirst(int fd, int error) {
  const int closed = ::close(fd) == 0 ? 0 : errno;
  return error != 0 ? error : closed;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The rename is durable only once the folder itself is on disk; failing that is not worth
// reporting, as the file is complete either way.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int ReplaceAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t mode) {
  std::vector<char> name(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  const std::string temporary(name.data());

  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  error = CloseKeepingFirst(fd, error);
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  SyncFolderOf(path);
  return 0;
}

// A regular file rewritten where it is. The space the new contents need is reserved before a byte
// is written, so a full disk or a size limit refuses the save with the old contents intact.
int RewriteInPlace(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  const auto size = static_cast<off_t>(bytes.size());
  if (error == 0 && size > st.st_size) {
    error = ::posix_fallocate(fd, 0, size);
    // A file system that cannot reserve space is written to all the same.
    if (error == EOPNOTSUPP || error == EINVAL) error = 0;
    // A refused reservation may still have grown the file: give it back its old length.
    if (error != 0) static_cast<void>(::ftruncate(fd, st.st_size) == 0);
  }
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::ftruncate(fd, size) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  return CloseKeepingFirst(fd, error);
}

// Opens a named pipe, a device or a socket to take bytes as a stream. Without a reader, opening a
// pipe would wait for one forever: refuse at once (ENXIO) instead, then write with ordinary
// blocking. The descriptor, or -errno.
int OpenStream(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -errno;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return -CloseKeepingFirst(fd, errno);
  return fd;
}

// A named pipe, a device or a socket takes the bytes as a stream.
int WriteToStream(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = OpenStream(path);
  if (fd < 0) return -fd;
  return CloseKeepingFirst(fd, WriteAll(fd, bytes));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The temporary files a signal handler must remove: names owned by live StreamingFiles.
std::atomic<const char*> gTemporaries[4];

void RegisterTemporary(const char* name) {
  for (auto& slot : gTemporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, name)) return;
  }
}

void UnregisterTemporary(const char* name) {
  for (auto& slot : gTemporaries) {
    const char* expected = name;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

// `prefix` followed by six random letters or digits.
std::string RandomName(const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t random[6] = {};
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    const auto seed = static_cast<uint64_t>(::time(nullptr)) ^ (uint64_t(::getpid()) << 20);
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<uint8_t>(seed >> (8 * i));
  }
  std::string name = prefix;
  for (uint8_t r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

// The file a path names, through any symbolic links: replacing a link's target keeps the link.
std::string ResolveLinks(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

int WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string target = ResolveLinks(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    return ReplaceAtomically(target, bytes, NewFileMode());
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return WriteToStream(target, bytes);
  // A file its owner made read-only is not replaced behind the owner's back.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  const int error = ReplaceAtomically(target, bytes, st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
  if (error == EACCES || error == EPERM || error == EROFS) {
    // No new file can go beside it; the file itself may still be writable.
    return RewriteInPlace(target, bytes);
  }
  return error;
}

int WriteToDescriptor(int fd, std::span<const uint8_t> bytes) {
  return WriteAll(fd, bytes);
}

StreamingFile::~StreamingFile() {
  Discard();
}

int StreamingFile::Open(const std::string& path, uint64_t size) {
  Discard();
  written_ = 0;
  target_ = ResolveLinks(path);
  mode_t mode = NewFileMode();
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) {
      const int fd = OpenStream(target_);
      if (fd < 0) return -fd;
      fd_ = fd;
      stream_ = true;
      return 0;
    }
    // A file its owner made read-only is not replaced behind the owner's back.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    mode = st.st_mode & 07777 & ~(S_ISUID | S_ISGID);
  } else if (errno != ENOENT) {
    return errno;
  }

  // A nameless file needs /proc to be given a name at the end.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR) return errno;
    nameless_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    temporary_.assign(target_.begin(), target_.end());
    for (char c : std::string(".XXXXXX")) temporary_.push_back(c);
    temporary_.push_back('\0');
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      temporary_.clear();
      return errno;
    }
    RegisterTemporary(temporary_.data());
  }
  int error = ::fchmod(fd_, mode) == 0 ? 0 : errno;
  // Reserved without writing (fallocate, not posix_fallocate, which would write every block
  // where the file system cannot reserve).
  if (error == 0 && size > 0 && ::fallocate(fd_, 0, 0, static_cast<off_t>(size)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    error = errno;
  }
  if (error != 0) Discard();
  return error;
}

int StreamingFile::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return EBADF;
  const int error = WriteAll(fd_, bytes);
  if (error != 0) {
    Discard();
    return error;
  }
  // Starts writing the bytes to disk now, without waiting, so that the disk works while the rest
  // of the file is made and Commit's fsync finds little left to do. Errors show in that fsync.
  if (!stream_) {
    ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(bytes.size()),
                      SYNC_FILE_RANGE_WRITE);
  }
  written_ += bytes.size();
  return 0;
}

int StreamingFile::Commit() {
  if (fd_ < 0) return EBADF;
  if (stream_) {
    const int error = CloseKeepingFirst(fd_, 0);
    fd_ = -1;
    stream_ = false;
    return error;
  }
  int error = ::fsync(fd_) == 0 ? 0 : errno;
  if (error == 0 && nameless_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (;;) {
      const std::string name = RandomName(target_ + ".");
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_.assign(name.begin(), name.end());
        temporary_.push_back('\0');
        RegisterTemporary(temporary_.data());
        break;
      }
      if (errno != EEXIST) {
        error = errno;
        break;
      }
    }
  }
  if (error == 0) {
    error = CloseKeepingFirst(fd_, 0);
    fd_ = -1;
  }
  if (error == 0 && ::rename(temporary_.data(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return error;
  }
  UnregisterTemporary(temporary_.data());
  temporary_.clear();
  nameless_ = false;
  SyncFolderOf(target_);
  return 0;
}

void StreamingFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    UnregisterTemporary(temporary_.data());
    ::unlink(temporary_.data());
    temporary_.clear();
  }
  stream_ = false;
  nameless_ = false;
}

void RemoveTemporaryFilesOnSignal() {
  for (auto& slot : gTemporaries) {
    if (const char* name = slot.exchange(nullptr)) ::unlink(name);
  }
}

}  // namespace sorvel
