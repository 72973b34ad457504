#include "Player.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <system_error>

extern char** environ;

namespace sorvel {
namespace {

namespace fs = std::filesystem;

// sorvel-play beside this program (the build tree) or in the installed helper folder.
fs::path FindPlayer() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path candidates[] = {self.parent_path() / "sorvel-play",
                                 self.parent_path() / "../libexec/sorvel/sorvel-play"};
  for (const fs::path& candidate : candidates) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int NotPlayed(const char* why) {
  std::cerr << "sorvel-render: " << why << "; nothing was played\n";
  return kNotPlayed;
}

}  // namespace

int PlayThroughPlayer(const WaveImage& image) {
  const fs::path player = FindPlayer();
  if (player.empty()) return NotPlayed("the player program sorvel-play is missing");

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return NotPlayed("cannot start the player");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  // The player speaks for this program in its messages.
  char* const argv[] = {const_cast<char*>("sorvel-render"), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, player.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (spawned != 0) {
    ::close(pipeFds[1]);
    return NotPlayed("cannot start the player");
  }
  // A player that gives up early closes its end: that is its exit status to report, not a crash.
  ::signal(SIGPIPE, SIG_IGN);
  WriteAll(pipeFds[1], image.data(), image.size());
  ::close(pipeFds[1]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return NotPlayed("the player ended abnormally");
}

}  // namespace sorvel
