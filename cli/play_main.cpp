// SPDX-License-Identifier: MIT
// sorvel-play: plays one WAV stream read from standard input through the sound server and returns
// once it has been heard to the end. sorvel-render starts it for --play; its messages carry the
// name it was started under.
//
// The sound starts as soon as the header has arrived and the data is played as it comes, so a
// stream of any length plays in bounded memory and the first sound does not wait for the last
// byte. It links no Qt: its start-up time is part of the time until the sound is heard.
//
// Exit status: 0 heard to the end; 2 the input is not a WAV stream it plays; 3 nothing (or not
// all) could be played, including an input that ends before the data its header announced; 130
// stopped by SIGINT, SIGTERM or SIGHUP, after a short fade, without a word.
//
// Started by a program with "--caller PID" (PID being that program's), it lives no longer than
// its caller: it is sent SIGTERM when the caller ends, however the caller ends, and an input that
// ends before the data its header announced (or, for a stream of open length, at all) means the
// caller has gone, so the sound fades out at once instead of playing what is left.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/pulse/Devices.h"
#include "audio/pulse/PulsePlayer.h"
#include "io/WaveHeader.h"

namespace {

constexpr int kNotPlayable = 2;
constexpr int kNotPlayed = 3;
constexpr int kStopped = 130;
constexpr size_t kReadBytes = 1 << 16;

// Whatever standard input has now, up to out.size() bytes, waiting only for the first; 0 at its end
// or on an error.
size_t ReadSome(std::span<uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, out.data(), out.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

// Reads until the WAV header is whole; returns every byte read, the start of the data included.
std::vector<uint8_t> ReadHeader(sorvel::WaveStreamHeader& header, sorvel::HeaderStatus& status) {
  std::vector<uint8_t> prefix;
  status = sorvel::HeaderStatus::kNeedMore;
  uint8_t buffer[kReadBytes];
  while (status == sorvel::HeaderStatus::kNeedMore) {
    const size_t n = ReadSome(buffer);
    if (n == 0) {
      status = sorvel::HeaderStatus::kRefused;
      break;
    }
    prefix.insert(prefix.end(), buffer, buffer + n);
    status = sorvel::ReadWaveStreamHeader(prefix, header);
  }
  return prefix;
}

// The signals that stop the sound, blocked in every thread so that only the thread waiting for
// them takes them.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

// The command line: "--caller PID" (the process this player must not outlive), "--device NAME";
// or "--list-devices" or "--check-device NAME" alone.
struct Arguments {
  pid_t caller = 0;
  std::string device;
  bool listDevices = false;
  bool checkDevice = false;
};

std::optional<Arguments> ReadArguments(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--caller" && hasValue) {
      a.caller = static_cast<pid_t>(std::atol(argv[++i]));
    } else if ((arg == "--device" || arg == "--check-device") && hasValue) {
      a.checkDevice = arg == "--check-device";
      a.device = argv[++i];
    } else if (arg == "--list-devices") {
      a.listDevices = true;
    } else {
      return std::nullopt;
    }
  }
  return a;
}

// --list-devices: the sinks, one a line, name and description apart by a tab.
int ListDevices(const std::string& name) {
  const auto sinks = sorvel::ListSinks();
  if (!sinks) {
    std::cerr << name << ": no sound server answers; no devices to list\n";
    return kNotPlayed;
  }
  for (const sorvel::SinkName& sink : *sinks)
    std::cout << sink.name << '\t' << sink.description << '\n';
  return 0;
}

// Whether the server has a sink named `device`; says why not on standard error.
int CheckDevice(const std::string& name, const std::string& device) {
  const auto sinks = sorvel::ListSinks();
  if (!sinks) {
    std::cerr << name << ": no sound server answers; nothing was played\n";
    return kNotPlayed;
  }
  for (const sorvel::SinkName& sink : *sinks) {
    if (sink.name == device) return 0;
  }
  std::cerr << name << ": --device: no sink is named \"" << device
            << "\" (--list-devices lists them); nothing was played\n";
  return kNotPlayable;
}

// Sends this process SIGTERM when its caller ends. The caller may have ended before that was asked
// for; then its child has a new parent already.
void DieWithCaller(pid_t caller) {
  if (caller <= 0) return;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != caller) ::kill(::getpid(), SIGTERM);
}

std::string BaseName(const char* path) {
  const std::string name = path && *path ? path : "sorvel-play";
  return name.substr(name.find_last_of('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = BaseName(argc > 0 ? argv[0] : nullptr);
  const auto arguments = ReadArguments(argc, argv);
  if (!arguments) {
    std::cerr << name << ": the only options are --caller PID, --device NAME, --list-devices and "
              << "--check-device NAME\n";
    return kNotPlayable;
  }
  if (arguments->listDevices) return ListDevices(name);
  if (arguments->checkDevice) return CheckDevice(name, arguments->device);
  const pid_t caller = arguments->caller;
  const sigset_t stopSignals = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::promise<sorvel::PlayEnding> ended;
  // Connects to the server while the header is still on its way.
  sorvel::PulsePlayer player(
      [&ended](uint64_t, sorvel::PlayEnding ending) { ended.set_value(ending); });
  // A stop fades the sound out and ends the process at once, whatever the other threads are doing.
  std::thread([&player, stopSignals] {
    int signal = 0;
    while (::sigwait(&stopSignals, &signal) != 0) {
    }
    player.FadeOut();
    ::_exit(kStopped);
  }).detach();
  DieWithCaller(caller);
  player.SetSink(arguments->device);

  sorvel::WaveStreamHeader header;
  sorvel::HeaderStatus status{};
  std::vector<uint8_t> prefix = ReadHeader(header, status);
  if (status != sorvel::HeaderStatus::kComplete) {
    // A caller that has gone wrote nothing; there is nobody to tell.
    if (caller > 0 && ::getppid() != caller) return kStopped;
    std::cerr << name << ": standard input is not a WAV stream of 8, 16, 24 or 32-bit PCM or "
              << "32-bit float, 1 to 8 channels, 8000 to 384000 Hz\n";
    return kNotPlayable;
  }
  const uint64_t ticket = player.PlayStream(header.format);
  if (ticket == 0) {
    std::cerr << name << ": no sound output takes the tone; nothing was played\n";
    return kNotPlayed;
  }

  // The data, and nothing after it: a file's later chunks are not sound.
  uint64_t left = header.dataBytes.value_or(std::numeric_limits<uint64_t>::max());
  const auto hand = [&](std::span<const uint8_t> bytes) {
    bytes = bytes.first(static_cast<size_t>(std::min<uint64_t>(bytes.size(), left)));
    left -= bytes.size();
    return player.Write(ticket, bytes);
  };
  bool taking = hand(std::span(prefix).subspan(header.headerBytes));
  prefix = {};
  std::vector<uint8_t> buffer(kReadBytes);
  while (taking && left > 0) {
    const size_t n = ReadSome(buffer);
    if (n == 0) break;
    taking = hand(std::span(buffer).first(n));
  }
  const bool cutShort = taking && left > 0 && header.dataBytes.has_value();
  if (caller > 0 && taking && left > 0) {
    player.FadeOut();
    return kStopped;
  }
  player.EndStream(ticket);

  switch (ended.get_future().get()) {
    case sorvel::PlayEnding::kHeardToEnd:
      if (!cutShort) return 0;
      std::cerr << name << ": standard input ended before the end of the sound; it was played "
                << "as far as it came\n";
      return kNotPlayed;
    case sorvel::PlayEnding::kNotPlayed:
      std::cerr << name << ": no sound output takes the tone; nothing was played\n";
      return kNotPlayed;
    case sorvel::PlayEnding::kInterrupted:
      break;
  }
  std::cerr << name << ": the sound output failed before the end of the tone\n";
  return kNotPlayed;
}
