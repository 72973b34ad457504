// SPDX-License-Identifier: MIT
#pragma once
// Where a test signal goes as it is rendered: a file, standard output, the player, or a file and
// the player at once. Each output takes the WAV stream (header, then data) in blocks.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/LevelMeter.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Takes the next bytes of the stream. False once it takes no more.
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // Whether this output failing ends the render (a file) or only its own part (the player).
  virtual bool Essential() const = 0;
  // Ends the output after the last Write: `complete` when the whole stream was written, otherwise
  // it is given up (a file leaves nothing). Says on standard error why it failed, if it did, and
  // returns the exit status it calls for: 0, or its own.
  virtual int Finish(bool complete) = 0;
};

// The file at `path` ("-" for standard output) for a stream of `size` bytes; nullptr after a
// one-line note on standard error when it cannot be opened.
std::unique_ptr<OutputSink> OpenFileSink(const std::string& path, uint64_t size);

// sorvel-play, started at once so that it reaches the sound server while the first block renders,
// playing on the sink named `device` (the default when empty).
std::unique_ptr<OutputSink> StartPlayerSink(const std::string& device);

// Renders `testSignal` block by block into every sink, with the WAV header first, showing progress
// on a terminal unless `quiet`, measuring its samples with `meter` when one is given. Returns the
// exit status: 0, 1 when a file could not be written or the signal could not be rendered, 3 when it
// could not be played.
int RenderToSinks(const TestSignal& testSignal, std::vector<std::unique_ptr<OutputSink>>& sinks,
                  bool quiet, LevelMeter* meter = nullptr);

// The most frames a file of this format holds (its RIFF size within 32 bits).
int64_t MaxFramesInAFile(StreamFormat format);

// Makes SIGINT, SIGTERM and SIGHUP remove any temporary file, stop the player (with its short
// fade-out) and end the process with status 130.
void RemoveTemporariesOnInterrupt();

constexpr int kInterrupted = 130;

}  // namespace sorvel
