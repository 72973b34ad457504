// SPDX-License-Identifier: MIT
#include "cli/SignalOutput.h"
#include "io/WaveHeader.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "cli/Player.h"
#include "cli/ProgressLine.h"
#include "io/FileWriter.h"
#include "synth/testsignal/SignalRenderer.h"

namespace sorvel {
namespace {

constexpr int kWriteError = 1;
// Blocks of 1 MiB: large enough that a write costs little per byte, small enough that rendering
// the next block overlaps writing this one even for a render of a few seconds, and that memory
// stays bounded. The first blocks are smaller, so that the output (and --play) starts at once.
constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr size_t kFirstBlockBytes = size_t{64} << 10;

// Frames of block `index` (from 0): the first of kFirstBlockBytes, each next one twice as large
// up to kBlockBytes, a whole number of frames and at least one.
int64_t BlockFrames(int64_t index, size_t frameSize) {
  const size_t bytes = kFirstBlockBytes << std::min<int64_t>(index, 8);
  return std::max<int64_t>(1, static_cast<int64_t>(std::min(bytes, kBlockBytes) / frameSize));
}

// A block's memory, its pages made present in one go: touching fresh pages one by one as the
// renderer first writes them costs a fault each, which on a virtual machine is a good part of a
// short render's time. Falls back to ordinary memory when the system will not map it.
class BlockBuffer {
 public:
  explicit BlockBuffer(size_t bytes) : bytes_(bytes) {
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) {
      data_ = static_cast<uint8_t*>(mapped);
    } else {
      // Left uninitialised: zeroing what the renderer overwrites at once is pure cost.
      fallback_.reset(new uint8_t[bytes]);
      data_ = fallback_.get();
    }
  }
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;
  ~BlockBuffer() {
    if (!fallback_) ::munmap(data_, bytes_);
  }
  uint8_t* get() const { return data_; }

 private:
  size_t bytes_;
  uint8_t* data_ = nullptr;
  std::unique_ptr<uint8_t[]> fallback_;
};

class FileSink : public OutputSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {}
  int Open(uint64_t size) { return error_ = file_.Open(path_, size); }
  bool Write(std::span<const uint8_t> bytes) override {
    if (error_ == 0) error_ = file_.Write(bytes);
    return error_ == 0;
  }
  bool Essential() const override { return true; }
  int Finish(bool complete) override {
    if (error_ == 0 && complete) error_ = file_.Commit();
    file_.Discard();
    if (error_ == 0) return 0;
    std::cerr << "sorvel-render: cannot write \"" << path_ << "\": " << std::strerror(error_)
              << "\n";
    return kWriteError;
  }

 private:
  std::string path_;
  StreamingFile file_;
  int error_ = 0;
};

class StandardOutputSink : public OutputSink {
 public:
  bool Write(std::span<const uint8_t> bytes) override {
    if (error_ == 0) error_ = WriteToDescriptor(STDOUT_FILENO, bytes);
    return error_ == 0;
  }
  bool Essential() const override { return true; }
  int Finish(bool) override {
    if (error_ == 0) return 0;
    std::cerr << "sorvel-render: cannot write to standard output: " << std::strerror(error_)
              << "\n";
    return kWriteError;
  }

 private:
  int error_ = 0;
};

class PlayerSink : public OutputSink {
 public:
  explicit PlayerSink(const std::string& device) : player_(device) {}
  bool Write(std::span<const uint8_t> bytes) override {
    failed_ = !player_.Write(bytes);
    return !failed_;
  }
  bool Essential() const override { return false; }
  // A render given up for another output's failure ends the player without waiting for it.
  int Finish(bool complete) override { return complete || failed_ ? player_.Finish() : 0; }

 private:
  PlayerProcess player_;
  bool failed_ = false;
};

// The sinks as one: a failing sink that is not essential drops out; the stream goes on while an
// essential one is left and none of them failed.
class AllSinks {
 public:
  explicit AllSinks(std::vector<std::unique_ptr<OutputSink>>& sinks) : sinks_(sinks) {
    active_.assign(sinks.size(), true);
  }
  bool Write(std::span<const uint8_t> bytes) {
    bool anyLeft = false;
    for (size_t i = 0; i < sinks_.size(); ++i) {
      if (!active_[i]) continue;
      if (!sinks_[i]->Write(bytes)) {
        if (sinks_[i]->Essential()) return false;
        active_[i] = false;
      }
      anyLeft = anyLeft || active_[i];
    }
    return anyLeft;
  }
  // Bytes for the files alone: the player takes the sound and nothing after it.
  bool WriteToFiles(std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < sinks_.size(); ++i) {
      if (sinks_[i]->Essential() && !sinks_[i]->Write(bytes)) return false;
    }
    return true;
  }

 private:
  std::vector<std::unique_ptr<OutputSink>>& sinks_;
  std::vector<bool> active_;
};

// Writes one block at a time on a thread of its own while the next block renders: one thread for
// the whole render, as starting a thread per block costs about as much as writing a small one.
class BackgroundWriter {
 public:
  explicit BackgroundWriter(AllSinks& all) : all_(all), thread_([this] { Serve(); }) {}
  // Finishes the block in hand first: its memory is the caller's.
  ~BackgroundWriter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Waits for the block in hand, if any: whether every block so far was written. Passes on what
  // writing it threw.
  bool Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return written_;
  }
  // Hands over the next block, after Wait.
  void Start(std::span<const uint8_t> block) {
    {
      std::lock_guard lock(mutex_);
      block_ = block;
      pending_ = true;
    }
    changed_.notify_all();
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ || stopping_; });
      if (!pending_) return;
      const std::span<const uint8_t> block = block_;
      lock.unlock();
      bool written = false;
      std::exception_ptr failure;
      try {
        written = all_.Write(block);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      written_ = written_ && written;
      if (failure) failure_ = failure;
      pending_ = false;
      changed_.notify_all();
    }
  }

  AllSinks& all_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::span<const uint8_t> block_;
  bool pending_ = false, stopping_ = false, written_ = true;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts at once and uses the members above
};

extern "C" void OnInterrupt(int) {
  RemoveTemporaryFilesOnSignal();
  StopPlayerOnSignal();
  // Start the shell's prompt on a line of its own after a progress line.
  static const char kNewline = '\n';
  if (::isatty(STDERR_FILENO) == 1) static_cast<void>(::write(STDERR_FILENO, &kNewline, 1) == 1);
  ::_exit(kInterrupted);
}

}  // namespace

std::unique_ptr<OutputSink> OpenFileSink(const std::string& path, uint64_t size) {
  if (path == "-") return std::make_unique<StandardOutputSink>();
  auto sink = std::make_unique<FileSink>(path);
  if (sink->Open(size) != 0) {
    sink->Finish(false);
    return nullptr;
  }
  return sink;
}

std::unique_ptr<OutputSink> StartPlayerSink(const std::string& device) {
  return std::make_unique<PlayerSink>(device);
}

int RenderToSinks(const TestSignal& testSignal, std::vector<std::unique_ptr<OutputSink>>& sinks,
                  bool quiet, LevelMeter* meter) {
  AllSinks all(sinks);
  bool complete = false;
  int status = 0;
  {
    ProgressLine progress(testSignal.format.frames, !quiet);
    try {
      // The renderer measures the samples as it makes them, on every core.
      SignalRenderOptions options;
      options.measure = meter != nullptr;
      SignalRenderer renderer(testSignal, options);
      const size_t frameSize = static_cast<size_t>(testSignal.format.channels) *
                               static_cast<size_t>(BytesPerSample(testSignal.format.encoding));
      // No larger than the whole render needs: a short one then prepares fewer pages.
      const int64_t blockFrames = std::min(BlockFrames(INT64_MAX, frameSize),
                                           std::max<int64_t>(testSignal.format.frames, 1));
      const size_t blockBytes = static_cast<size_t>(blockFrames) * frameSize;
      const BlockBuffer blocks[2] = {BlockBuffer(blockBytes), BlockBuffer(blockBytes)};
      // Each block is written while the next one renders.
      bool going = all.Write(WaveHeader(testSignal.format));
      {
        BackgroundWriter writer(all);
        for (int64_t done = 0, i = 0; going && done < testSignal.format.frames; ++i) {
          const int64_t n = std::min(BlockFrames(i, frameSize), testSignal.format.frames - done);
          const std::span<const uint8_t> block(blocks[i % 2].get(),
                                               static_cast<size_t>(n) * frameSize);
          renderer.Next(n, {blocks[i % 2].get(), block.size()});
          going = writer.Wait();
          if (!going) break;
          writer.Start(block);
          done += n;
          progress.Update(done);
        }
        going = writer.Wait() && going;
      }
      if (meter) meter->Read(renderer);
      // RIFF chunks are word-aligned: odd-sized data is followed by one zero byte.
      static constexpr uint8_t kPad[1] = {0};
      if (going && PadBytes(testSignal.format) != 0) going = all.WriteToFiles(kPad);
      complete = going;
    } catch (const std::exception& failure) {
      progress.Clear();
      std::cerr << "sorvel-render: cannot render the signal: " << failure.what() << "\n";
      status = kWriteError;
    }
  }
  for (auto& sink : sinks) {
    const int sinkStatus = sink->Finish(complete);
    // A file that could not be written outweighs a sound that could not be played.
    if (sinkStatus != 0 && (status == 0 || sinkStatus == kWriteError)) status = sinkStatus;
  }
  return status;
}

int64_t MaxFramesInAFile(StreamFormat format) {
  int64_t low = 0;
  int64_t high = int64_t{1} << 34;
  while (low < high) {
    format.frames = low + (high - low + 1) / 2;
    if (WaveHeader(format).empty()) {
      high = format.frames - 1;
    } else {
      low = format.frames;
    }
  }
  return low;
}

void RemoveTemporariesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace sorvel
