// SPDX-License-Identifier: MIT
// The one writer behind Save and the renderer's -o: atomic replace where the folder allows it, the
// file rewritten in place where only the file is writable, pipes and devices written as streams,
// and the error number of the call that failed. Cases about permissions run as an unprivileged
// user: root passes every permission check.

#include "io/FileWriter.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::vector<uint8_t> kNew(70000, 0x5a);

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string NewContents() {
  return std::string(kNew.begin(), kNew.end());
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a child process as an unprivileged user (root drops to nobody; anyone else is
// unprivileged already) and returns what it returned: a WriteWholeFile result.
int AsUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

class FileWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("sorvel-writer-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0777);  // the unprivileged child works in it
  }
  void TearDown() override {
    ::chmod(folder_.c_str(), 0755);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(FileWriterTest, ReplacesAtomicallyKeepingThePermissionBits) {
  const fs::path target = folder_ / "tone.wav";
  Write(target, "old contents");
  ::chmod(target.c_str(), 0640);
  struct stat before {};
  ::stat(target.c_str(), &before);
  ASSERT_EQ(WriteWholeFile(target, kNew), 0);
  struct stat after {};
  ::stat(target.c_str(), &after);
  EXPECT_EQ(Read(target), NewContents());
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(folder_), std::vector<std::string>{"tone.wav"});

  // Through a symbolic link, the link stays and its target is replaced.
  fs::create_symlink(target, folder_ / "link.wav");
  ASSERT_EQ(WriteWholeFile(folder_ / "link.wav", std::vector<uint8_t>{1, 2, 3}), 0);
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.wav"));
  EXPECT_EQ(Read(target), "\x01\x02\x03");
}

// A folder the user cannot write to (mode 555) holding a file the user can write to.
TEST_F(FileWriterTest, InAFolderThatRefusesNewFilesAWritableFileIsRewrittenInPlace) {
  const fs::path target = folder_ / "tone.wav";
  Write(target, std::string(100000, 'o'));  // longer than the new contents: the rest must go
  ::chmod(target.c_str(), 0666);
  Write(folder_ / "locked.wav", "locked");
  ::chmod((folder_ / "locked.wav").c_str(), 0444);
  ::chmod(folder_.c_str(), 0555);

  EXPECT_EQ(AsUnprivileged([&] { return WriteWholeFile(target, kNew); }), 0);
  EXPECT_EQ(Read(target), NewContents());
  // A new file cannot be made there, and a read-only file is not the user's to replace.
  EXPECT_EQ(AsUnprivileged([&] { return WriteWholeFile(folder_ / "new.wav", kNew); }), EACCES);
  EXPECT_EQ(AsUnprivileged([&] { return WriteWholeFile(folder_ / "locked.wav", kNew); }), EACCES);
  EXPECT_EQ(Read(folder_ / "locked.wav"), "locked");
  EXPECT_EQ(Listing(folder_), (std::vector<std::string>{"locked.wav", "tone.wav"}));
}

// In place, a refusal midway must not leave half a file: the space is reserved first. The file-size
// limit stands in for a full disk.
TEST_F(FileWriterTest, InPlaceARefusedWriteKeepsTheOldContents) {
  const fs::path target = folder_ / "tone.wav";
  Write(target, "old contents");
  ::chmod(target.c_str(), 0666);
  ::chmod(folder_.c_str(), 0555);
  const int error = AsUnprivileged([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return WriteWholeFile(target, kNew);
  });
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(Read(target), "old contents");
}

TEST_F(FileWriterTest, APipeWithAReaderGetsEveryByteAndOneWithoutIsRefusedAtOnce) {
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  EXPECT_EQ(WriteWholeFile(pipe, kNew), ENXIO);  // nobody reads: no waiting forever

  std::string received;
  std::thread reader([&] { received = Read(pipe); });
  // The reader may not have opened the pipe yet: a refusal then is the same ENXIO, so try again.
  int error = ENXIO;
  for (int attempt = 0; attempt < 500 && error == ENXIO; ++attempt) {
    error = WriteWholeFile(pipe, kNew);
    if (error == ENXIO) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(received, NewContents());
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(FileWriterTest, AReaderThatGoesAwayIsAnErrorNotTheEndOfTheProcess) {
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::thread closer([fd] {
    // Once the writer has filled the pipe's buffer (smaller than the image) it waits for room:
    // the reader goes away then.
    int queued = 0;
    for (int i = 0; i < 1000 && queued < 4096; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::ioctl(fd, FIONREAD, &queued);
    }
    ::close(fd);
  });
  const std::vector<uint8_t> large(4 << 20, 1);
  EXPECT_EQ(WriteWholeFile(pipe, large), EPIPE);
  closer.join();
}

TEST_F(FileWriterTest, DevicesAndFoldersAsTargets) {
  EXPECT_EQ(WriteWholeFile("/dev/null", kNew), 0);
  EXPECT_EQ(WriteWholeFile(folder_, kNew), EISDIR);
  EXPECT_EQ(WriteWholeFile(folder_ / "no/such/folder.wav", kNew), ENOENT);
  Write(folder_ / "plain", "x");
  EXPECT_EQ(WriteWholeFile(folder_ / "plain/tone.wav", kNew), ENOTDIR);
  EXPECT_EQ(Listing(folder_), std::vector<std::string>{"plain"});
}

// The streaming writer: the target is untouched until Commit, which puts the whole file in place
// keeping the replaced file's permission bits; giving up at any point leaves nothing.
TEST_F(FileWriterTest, StreamingFileAppearsWholeOrNotAtAll) {
  const fs::path target = folder_ / "long.wav";
  Write(target, "old contents");
  ::chmod(target.c_str(), 0640);
  {
    StreamingFile file;
    ASSERT_EQ(file.Open(target, 2 * kNew.size()), 0);
    ASSERT_EQ(file.Write(kNew), 0);
    ASSERT_EQ(file.Write(kNew), 0);
    EXPECT_EQ(Read(target), "old contents");
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"long.wav"});
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(Read(target), NewContents() + NewContents());
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  for (const bool discard : {true, false}) {
    {
      StreamingFile file;
      ASSERT_EQ(file.Open(folder_ / "new.wav", kNew.size()), 0);
      ASSERT_EQ(file.Write(kNew), 0);
      if (discard) file.Discard();
    }  // destroyed without Commit
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"long.wav"}) << discard;
  }
}

// No rewriting in place, which a failure midway would leave half done; devices are streamed.
TEST_F(FileWriterTest, StreamingFileRefusesAFolderItCannotWriteAndStreamsToDevices) {
  const fs::path target = folder_ / "tone.wav";
  Write(target, "old contents");
  ::chmod(target.c_str(), 0666);
  ::chmod(folder_.c_str(), 0555);
  EXPECT_EQ(AsUnprivileged([&] {
              StreamingFile file;
              return file.Open(target, kNew.size());
            }),
            EACCES);
  EXPECT_EQ(Read(target), "old contents");

  StreamingFile device;
  ASSERT_EQ(device.Open("/dev/full", kNew.size()), 0);
  EXPECT_EQ(device.Write(kNew), ENOSPC);
  StreamingFile sink;
  ASSERT_EQ(sink.Open("/dev/null", kNew.size()), 0);
  ASSERT_EQ(sink.Write(kNew), 0);
  EXPECT_EQ(sink.Commit(), 0);
  StreamingFile folder;
  EXPECT_EQ(folder.Open(folder_, 1), EISDIR);
}

}  // namespace
}  // namespace sorvel
