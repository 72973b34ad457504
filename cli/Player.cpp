// SPDX-License-Identifier: MIT
#include "cli/Player.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace sorvel {
namespace {

namespace fs = std::filesystem;

// The player now running, for the signal handler: it is stopped and waited for before this
// program ends on a signal, so that it neither goes on sounding nor speaks after the prompt.
std::atomic<pid_t> runningPlayer{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// sorvel-play beside this program (the build tree) or where the installation put it, the way from
// the program folder to the helper folder being fixed when the build was configured.
fs::path FindPlayer() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path candidates[] = {self.parent_path() / "sorvel-play",
                                 self.parent_path() / SORVEL_INSTALLED_PLAYER};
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

int NotPlayed(const std::string& why) {
  std::cerr << "sorvel-render: " << why << "; nothing was played\n";
  return kNotPlayed;
}

// The renderer's status from the player's. The player's own kNotPlayed comes with its own note;
// anything else it ends with is a failure of the player, which the renderer reports as not played
// (its own statuses 1 and 2 mean other things).
int StatusFromPlayer(int waitStatus, bool asked = false) {
  if (WIFEXITED(waitStatus)) {
    const int status = WEXITSTATUS(waitStatus);
    // Asked a question (AskPlayer), it says 2 for an unknown device, a usage error of the
    // renderer's too.
    if (status == 0 || (asked && status == 2) || status == kNotPlayed) return status;
    return NotPlayed("the player failed with status " + std::to_string(status));
  }
  if (WIFSIGNALED(waitStatus)) {
    return NotPlayed(std::string("the player was ended by signal ") +
                     std::to_string(WTERMSIG(waitStatus)));
  }
  return NotPlayed("the player ended abnormally");
}

// Starts `player` with `args`, its standard input from `input` (or this program's when -1); the
// player's id, or -1.
pid_t SpawnPlayer(const fs::path& player, const std::vector<std::string>& args, int input) {
  // A SIGCHLD ignored by whoever started this program would make the system reap the player on
  // its own, and its exit status would be lost.
  ::signal(SIGCHLD, SIG_DFL);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  // The player speaks for this program in its messages.
  std::vector<char*> argv = {const_cast<char*>("sorvel-render")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

}  // namespace

PlayerProcess::PlayerProcess(const std::string& device) {
  const fs::path player = FindPlayer();
  if (player.empty()) {
    failure_ = "the player program sorvel-play is missing";
    return;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    failure_ = "cannot start the player";
    return;
  }
  // The player ends when this program does.
  std::vector<std::string> args = {"--caller", std::to_string(::getpid())};
  if (!device.empty()) args.insert(args.end(), {"--device", device});
  const pid_t pid = SpawnPlayer(player, args, pipeFds[0]);
  ::close(pipeFds[0]);
  if (pid < 0) {
    ::close(pipeFds[1]);
    failure_ = "cannot start the player";
    return;
  }
  pid_ = pid;
  input_ = pipeFds[1];
  runningPlayer = pid;
}

PlayerProcess::~PlayerProcess() {
  // Stopped before its input closes (a short input would also stop it, as from a caller that has
  // gone): a sound already started fades out, and the player says nothing.
  if (pid_ >= 0) ::kill(pid_, SIGTERM);
  if (input_ >= 0) ::close(input_);
  if (pid_ < 0) return;
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  runningPlayer = -1;
}

bool PlayerProcess::Write(std::span<const uint8_t> bytes) {
  if (input_ < 0) return false;
  // A player that gives up early closes its end: that is its exit status to report, not a crash.
  ::signal(SIGPIPE, SIG_IGN);
  if (WriteAll(input_, bytes.data(), bytes.size())) return true;
  ::close(std::exchange(input_, -1));
  return false;
}

int PlayerProcess::Finish() {
  if (finished_) return NotPlayed("the player was already used");
  finished_ = true;
  if (pid_ < 0) return NotPlayed(failure_ ? failure_ : "cannot start the player");
  if (input_ >= 0) ::close(std::exchange(input_, -1));

  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  const bool found = waited == pid_;
  pid_ = -1;
  runningPlayer = -1;
  if (!found) return NotPlayed("lost track of the player");
  return StatusFromPlayer(status);
}

int PlayerProcess::Play(const WaveImage& image) {
  Write(image.bytes());
  return Finish();
}

void StopPlayerOnSignal() {
  const pid_t pid = runningPlayer.exchange(-1);
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // The player fades out and ends within a few hundred ms; one caught before it reached the
  // server (still starting) is ended outright after a second, so that a stop never hangs.
  for (int waitedMs = 0; waitedMs < 1000; waitedMs += 10) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    const timespec tenMs{0, 10'000'000};
    ::nanosleep(&tenMs, nullptr);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

int PlayThroughPlayer(const WaveImage& image) {
  PlayerProcess player;
  return player.Play(image);
}

int AskPlayer(const std::vector<std::string>& args) {
  const fs::path player = FindPlayer();
  if (player.empty()) return NotPlayed("the player program sorvel-play is missing");
  const pid_t pid = SpawnPlayer(player, args, -1);
  if (pid < 0) return NotPlayed("cannot start the player");
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return NotPlayed("lost track of the player");
  }
  return StatusFromPlayer(status, true);
}

}  // namespace sorvel
