// SPDX-License-Identifier: MIT
#include "synth/windowtone/FastRender.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "io/SampleBytes.h"
#include "runtime/Simd.h"
#include "runtime/WorkerPool.h"
#include "synth/windowtone/BuildProgress.h"
#include "synth/windowtone/FastKernels.h"

namespace sorvel {
namespace {

// Large enough that claiming a block costs nothing, small enough that both cores finish together
// and the progress bar moves in steps of well under one percent of the largest image.
constexpr int32_t kBlockFrames = 4096;

// One build: the image's sample bytes, filled block by block from any thread.
class FastBuild {
 public:
  FastBuild(const TWaveParams& p, SimdLevel simd, std::span<uint8_t> data)
      : format_(FormatOf(p)), simd_(simd), data_(data) {
    ChannelTones(p, tones_);
    for (int c = 0; c < format_.channels; ++c) {
      kernels_[c] = ChannelKernel::Prepare(tones_[c], format_.bytesPerSample, format_.sampleCount);
    }
  }

  int32_t BlockCount() const {
    return static_cast<int32_t>((int64_t{format_.sampleCount} + kBlockFrames - 1) / kBlockFrames);
  }
  int64_t ReferenceSamples() const { return referenceSamples_.load(); }

  // Fills the frames of one block; distinct blocks may be filled concurrently.
  void RenderBlock(int32_t block) {
    const int32_t first = block * kBlockFrames;
    const int32_t n = std::min(kBlockFrames, format_.sampleCount - first);
    int32_t samples[2][kBlockFrames];
    int64_t referenceSamples = 0;
    for (int c = 0; c < format_.channels; ++c) {
      int32_t undecided = n;
      if (kernels_[c]) {
        undecided = kernels_[c]->Fill(simd_, first, n, samples[c]);
      } else {
        std::fill(samples[c], samples[c] + n, kNeedsReference);
      }
      for (int32_t j = 0; undecided > 0 && j < n; ++j) {
        if (samples[c][j] != kNeedsReference) continue;
        samples[c][j] = ReferenceSample(tones_[c], first + j, format_.bytesPerSample);
        ++referenceSamples;
        --undecided;
      }
    }
    Store(first, n, samples[0], samples[1]);
    referenceSamples_ += referenceSamples;
  }

 private:
  void Store(int32_t first, int32_t n, const int32_t* left, const int32_t* right) {
    PackSamples(format_.bytesPerSample, left, right, format_.channels, n,
                data_.data() + size_t(first) * format_.FrameSize());
  }

  WaveFormat format_;
  SimdLevel simd_;
  std::span<uint8_t> data_;
  ChannelTone tones_[2];
  std::optional<ChannelKernel> kernels_[2];
  std::atomic<int64_t> referenceSamples_{0};
};

// Hands out blocks in order to every thread; the calling thread works too and, between its blocks,
// reports the progress of the completed prefix of blocks.
class BlockScheduler {
 public:
  BlockScheduler(FastBuild& build, BuildProgress& progress, int32_t frameCount)
      : build_(build),
        progress_(progress),
        frameCount_(frameCount),
        blocks_(build.BlockCount()),
        done_(new std::atomic<bool>[static_cast<size_t>(blocks_)]) {
    for (int32_t b = 0; b < blocks_; ++b) done_[b].store(false, std::memory_order_relaxed);
  }

  // Builds every block on up to `threads` threads; returns how many took part.
  int Run(int threads) {
    std::vector<std::jthread> helpers;
    StartHelpers(helpers, std::min<int32_t>(threads, blocks_) - 1);
    try {
      Work(true);
    } catch (...) {
      next_.store(blocks_);  // a progress report failed: let the helpers stop after their block
      throw;
    }
    const int used = 1 + static_cast<int>(helpers.size());
    helpers.clear();  // joins
    progress_.FramesDone(frameCount_);
    return used;
  }

 private:
  // Starts up to `count` helpers. A thread the system refuses (no room for its stack, too many
  // threads) is done without: the build goes on with those that started, at worst on the calling
  // thread alone. Every block comes out the same on any thread, so the image does too.
  void StartHelpers(std::vector<std::jthread>& helpers, int count) {
    try {
      helpers.reserve(static_cast<size_t>(std::max(count, 0)));
      for (int t = 0; t < count; ++t) helpers.emplace_back([this] { Work(false); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  void Work(bool reports) {
    for (int32_t b; (b = next_.fetch_add(1)) < blocks_;) {
      build_.RenderBlock(b);
      done_[b].store(true, std::memory_order_release);
      if (reports) ReportCompletedPrefix();
    }
  }

  void ReportCompletedPrefix() {
    while (prefix_ < blocks_ && done_[prefix_].load(std::memory_order_acquire)) ++prefix_;
    progress_.FramesDone(
        static_cast<int32_t>(std::min<int64_t>(int64_t{prefix_} * kBlockFrames, frameCount_)));
  }

  FastBuild& build_;
  BuildProgress& progress_;
  const int32_t frameCount_;
  const int32_t blocks_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<int32_t> next_{0};
  int32_t prefix_ = 0;  // blocks 0 .. prefix_ - 1 are complete; touched by the caller only
};

}  // namespace

std::shared_ptr<const WaveImage> RenderFast(const TWaveParams& p, const ProgressFn& progress) {
  return RenderFastWith(p, progress, FastRenderOptions{}, nullptr);
}

std::shared_ptr<const WaveImage> RenderFastWith(const TWaveParams& p, const ProgressFn& progress,
                                                const FastRenderOptions& options,
                                                FastRenderStats* stats) {
  const WaveFormat format = FormatOf(p);
  auto image = std::make_shared<WaveImage>(format);
  if (p.Count <= 0) return image;

  const SimdLevel simd = UsableSimdLevel(options.simd.value_or(BestSimdLevel()));
  const int threads = ThreadCount(options.threads);
  FastBuild build(p, simd, image->AppendUnset(format.DataSize()));
  BuildProgress progressReport(p.Count, progress);
  const int used = BlockScheduler(build, progressReport, p.Count).Run(threads);
  if (stats) *stats = {build.ReferenceSamples(), used, simd};
  return image;
}

}  // namespace sorvel
