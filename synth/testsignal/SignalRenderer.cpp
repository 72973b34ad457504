// SPDX-License-Identifier: MIT
#include "synth/testsignal/SignalRenderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "io/SampleBytes.h"
#include "runtime/Simd.h"
#include "runtime/WorkerPool.h"
#include "synth/testsignal/SignalSources.h"
#include "synth/testsignal/detail/CopiedChannel.h"
#include "synth/testsignal/detail/FastChannel.h"
#include "synth/testsignal/detail/SampleRule.h"
#include "synth/testsignal/detail/SampleSums.h"

// The block renderer: chunks of kMaxChunkFrames frames on every thread, each channel's samples
// from its fast path (detail/FastChannel.h) and, where that leaves a sample undecided or a fade
// covers it, from the reference arithmetic (detail/SampleRule.h).

namespace sorvel {
namespace {

// Whether any of n samples is left to the reference. Few ever are: one pass without a branch per
// sample spares most chunks the loop that finds and settles them.
bool AnyUndecided(const int32_t* samples, int32_t n) {
  int32_t found = 0;
  for (int32_t j = 0; j < n; ++j) found |= static_cast<int32_t>(samples[j] == kUndecidedSample);
  return found != 0;
}

}  // namespace

struct SignalRenderer::Impl {
  explicit Impl(const TestSignal& s, const SignalRenderOptions& options)
      : testSignal(InnerSignal(s)), stream(s), pool(ThreadCount(options.threads)) {
    CheckRenderable(stream.format);
    CheckPeriod(testSignal);
    simd = UsableSimdLevel(options.simd.value_or(BestSimdLevel()));
    channels = testSignal.format.channels;
    const int64_t segment =
        std::min(std::max<int64_t>(testSignal.format.frames, 1), kSegmentFrames);
    for (int c = 0; c < channels; ++c) {
      copyOf[c] = CopiedChannel(testSignal, c);
      plans[c].emplace(testSignal, c);
      fast[c].emplace(*plans[c], simd);
      if (testSignal.channel[c].kind == SignalKind::kPinkNoise) {
        pink[c].emplace(testSignal.format.rate, testSignal.seed, c, simd);
        pinkChannels[pinkCount++] = c;
        // Left uninitialised: every value is written before it is read, and zeroing megabytes
        // that are overwritten at once costs a short render more than its pink noise does.
        for (auto& values : pinkValues[c]) values.reset(new double[static_cast<size_t>(segment)]);
      }
    }
    rule = RuleOf(testSignal.format.encoding);
    int32_t rest[kMaxChannels] = {};
    const int32_t* restPlanes[kMaxChannels];
    for (int c = 0; c < channels; ++c) {
      rest[c] = plans[c]->RestSample();
      restPlanes[c] = &rest[c];
    }
    silence.resize(FrameSize());
    PackPlanes(rule.bytes, restPlanes, channels, 1, silence.data());
    measure = options.measure;
    for (int c = 0; c < channels && measure; ++c) {
      summers[c].emplace(StoredScaleOf(s, c));
      silenceSample[c] = rest[c];
    }
  }

  // The signal between the silences, as a stream of its own.
  static TestSignal InnerSignal(const TestSignal& s) {
    if (s.preSilenceFrames < 0 || s.postSilenceFrames < 0 || SignalFrames(s) < 0) {
      throw std::invalid_argument("SignalRenderer: silences longer than the stream");
    }
    TestSignal inner = s;
    inner.format.frames = SignalFrames(s);
    inner.preSilenceFrames = inner.postSilenceFrames = 0;
    return inner;
  }

  // n frames of silence into out: one frame copied, then the copy doubled.
  void Silence(int64_t n, uint8_t* out) {
    for (int c = 0; c < channels && measure; ++c) {
      MergeTotals(totals[c], summers[c]->OfRepeated(silenceSample[c], n));
    }
    const size_t bytes = static_cast<size_t>(n) * silence.size();
    if (bytes == 0) return;
    std::memcpy(out, silence.data(), silence.size());
    for (size_t have = silence.size(); have < bytes; have *= 2) {
      std::memcpy(out + have, out, std::min(have, bytes - have));
    }
  }

  // Stream frames from `done` on into out: the silences, and the signal between them.
  void Render(int64_t frames, uint8_t* out) {
    const int64_t start = stream.preSilenceFrames;
    const int64_t end = start + testSignal.format.frames;
    while (frames > 0) {
      int64_t n = frames;
      if (done < start) {
        n = std::min(frames, start - done);
        Silence(n, out);
      } else if (done < end) {
        n = std::min(frames, end - done);
        RenderSpan(done - start, n, out);
      } else {
        Silence(n, out);
      }
      done += n;
      frames -= n;
      out += static_cast<size_t>(n) * FrameSize();
    }
  }

  // Samples of frames first .. first + n - 1 of channel c into out; returns how many the
  // reference decided. source holds kMaxChunkFrames values to work in. A periodic signal's frame
  // i is its frame i mod N, so a chunk of it is made in pieces that each lie within one period
  // (it has no pink noise, fade or dither, which would not repeat).
  int64_t ChannelChunk(int c, int64_t first, int32_t n, int64_t pinkAt, int32_t* out,
                       double* source) {
    const int64_t period = testSignal.periodFrames;
    if (period == 0) return ChannelPiece(c, first, n, pinkAt, out, source);
    int64_t reference = 0;
    for (int32_t done = 0; done < n;) {
      const int64_t at = (first + done) % period;
      const int32_t piece = static_cast<int32_t>(std::min<int64_t>(n - done, period - at));
      reference += ChannelPiece(c, at, piece, 0, out + done, source);
      done += piece;
    }
    return reference;
  }

  // ChannelChunk's frames from the signal's own frame `first` on.
  int64_t ChannelPiece(int c, int64_t first, int32_t n, int64_t pinkAt, int32_t* out,
                       double* source) {
    const ChannelPlan& plan = *plans[c];
    const double* f = nullptr;
    switch (plan.signal().kind) {
      case SignalKind::kTone:
        fast[c]->ToneSamples(first, n, out);
        break;
      case SignalKind::kSilence:
        if (plan.dither()) break;  // every sample by the reference below
        std::fill(out, out + n, plan.Finish(first, plan.Value(first, 0.0)));
        return 0;
      case SignalKind::kPinkNoise:
        f = pinkValues[c][PinkSegment(first) % 2].get() + pinkAt;
        if (plan.Gated()) {
          std::copy(f, f + n, source);
          plan.GateValues(first, n, source);
          f = source;
        }
        fast[c]->SourceSamples(first, n, f, out);
        break;
      case SignalKind::kPeriodicWhite:
      case SignalKind::kPeriodicPink:
      case SignalKind::kMultitone:
        fast[c]->PeriodSamples(first, n, out);
        return 0;
      default:
        plan.SourceValues(first, n, source, simd);
        plan.GateValues(first, n, source);
        f = source;
        fast[c]->SourceSamples(first, n, f, out);
        break;
    }
    // The fades lie at the ends: a chunk meets one only where its first or last frame does.
    const bool silence = plan.signal().kind == SignalKind::kSilence;
    const bool fading = plan.InFade(first) || plan.InFade(first + n - 1);
    if (!silence && !fading && !AnyUndecided(out, n)) return 0;
    int64_t reference = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!silence && out[j] != kUndecidedSample && !(fading && plan.InFade(first + j))) continue;
      out[j] = plan.QuickSample(first + j, f ? f[j] : 0.0);
      ++reference;
    }
    return reference;
  }

  // Frames first .. first + n - 1 (n <= kMaxChunkFrames) into out; pinkAt is where the chunk's pink
  // noise starts in the segment's pink values; the chunk's totals, when measured, go to
  // chunkTotals.
  void RenderChunk(int64_t first, int32_t n, int64_t pinkAt, uint8_t* out,
                   SampleTotals* chunkTotals) {
    int32_t samples[kMaxChannels][kMaxChunkFrames];
    double source[kMaxChunkFrames];
    const int32_t* planes[kMaxChannels];
    int64_t reference[kMaxChannels] = {};
    for (int c = 0; c < channels; ++c) {
      if (copyOf[c] >= 0) {
        std::memcpy(samples[c], samples[copyOf[c]], sizeof(int32_t) * static_cast<size_t>(n));
        reference[c] = reference[copyOf[c]];
      } else {
        reference[c] = ChannelChunk(c, first, n, pinkAt, samples[c], source);
      }
      planes[c] = samples[c];
    }
    PackPlanes(rule.bytes, planes, channels, n, out);
    for (int c = 0; c < channels && measure; ++c) {
      chunkTotals[c] =
          copyOf[c] >= 0 ? chunkTotals[copyOf[c]] : summers[c]->Of(samples[c], n, simd);
    }
    int64_t total = 0;
    for (int c = 0; c < channels; ++c) total += reference[c];
    referenceSamples += total;
  }

  // Renders `frames` frames of the signal from its frame `first` into out, in segments that lie on
  // multiples of kSegmentFrames of the signal, as its pink noise is made.
  void RenderSpan(int64_t first, int64_t frames, uint8_t* out) {
    while (frames > 0) {
      const int64_t n = std::min(frames, (PinkSegment(first) + 1) * kSegmentFrames - first);
      RenderSegment(first, n, out);
      first += n;
      frames -= n;
      out += static_cast<size_t>(n) * FrameSize();
    }
  }

  // The segment of kSegmentFrames frames that frame i of the signal (as rendered: a periodic
  // signal's frames unwrapped) lies in.
  static int64_t PinkSegment(int64_t i) { return i / kSegmentFrames; }

  // Frames first .. first + n - 1, within one segment, into out: its chunks on every thread, and
  // beside them the pink noise of the next segment, so that the filter, sequential within a
  // channel, runs while the samples of the segment before it are made.
  void RenderSegment(int64_t first, int64_t n, uint8_t* out) {
    const int64_t segment = PinkSegment(first);
    if (pinkCount > 0) MakePinkUpTo(segment);
    const int64_t pinkAt = first - segment * kSegmentFrames;
    const bool ahead = pinkCount > 0 && pinkMade == segment + 1 &&
                       (segment + 1) * kSegmentFrames < testSignal.format.frames;
    const int64_t pinkJobs = ahead ? pinkCount : 0;
    const int64_t chunks = (n + kMaxChunkFrames - 1) / kMaxChunkFrames;
    const size_t frameSize = FrameSize();
    std::atomic<int64_t> next{0};
    const auto work = [&](int) {
      for (int64_t job; (job = next.fetch_add(1)) < pinkJobs + chunks;) {
        if (job < pinkJobs) {
          MakePinkSegment(pinkChannels[job], segment + 1);
          continue;
        }
        const int64_t k = job - pinkJobs;
        const int64_t at = k * kMaxChunkFrames;
        const int32_t size = static_cast<int32_t>(std::min<int64_t>(kMaxChunkFrames, n - at));
        RenderChunk(first + at, size, pinkAt + at, out + static_cast<size_t>(at) * frameSize,
                    segmentTotals[k]);
      }
    };
    pool.Run(work, static_cast<int>(pinkJobs + chunks));
    if (ahead) pinkMade = segment + 2;
    for (int64_t k = 0; k < chunks && measure; ++k) {
      for (int c = 0; c < channels; ++c) MergeTotals(totals[c], segmentTotals[k][c]);
    }
  }

  // Makes the pink noise of every segment up to `segment` (those skipped over run through the
  // filter all the same), the last into its buffer, each channel's on a thread of its own.
  void MakePinkUpTo(int64_t segment) {
    while (pinkMade <= segment) {
      const int64_t making = pinkMade;
      const auto make = [&](int k) { MakePinkSegment(pinkChannels[k], making); };
      std::atomic<int> next{0};
      pool.Run(
          [&](int) {
            for (int k; (k = next.fetch_add(1)) < pinkCount;) make(k);
          },
          pinkCount);
      ++pinkMade;
    }
  }

  // Channel c's pink noise of one segment into the segment's buffer.
  void MakePinkSegment(int c, int64_t segment) {
    const int64_t frames =
        std::min(kSegmentFrames, testSignal.format.frames - segment * kSegmentFrames);
    pink[c]->Next(frames, pinkValues[c][segment % 2].get());
  }

  size_t FrameSize() const { return static_cast<size_t>(channels) * rule.bytes; }

  // Frames whose pink noise is made before their samples: small enough that the pink values stay
  // in the second-level cache between being made and being read, and that their memory, faulted
  // in once and then reused, costs few page faults (README, "Measurements").
  static constexpr int64_t kSegmentFrames = 1 << 15;

  TestSignal testSignal;  // the signal alone, without the silences
  TestSignal stream;      // as given
  WorkerPool pool;
  SimdLevel simd = SimdLevel::kSse2;
  int channels = 1;
  int copyOf[kMaxChannels] = {};  // the earlier channel whose samples a channel stores, or -1
  EncodingRule rule;
  std::optional<ChannelPlan> plans[kMaxChannels];
  std::optional<FastChannel> fast[kMaxChannels];
  // Pink noise: the channels that have it, and each one's values of two segments, segment k's in
  // pinkValues[c][k % 2]: the one being rendered and the next; pinkMade segments are made.
  std::optional<PinkNoise> pink[kMaxChannels];
  int pinkChannels[kMaxChannels] = {};
  int pinkCount = 0;
  std::unique_ptr<double[]> pinkValues[kMaxChannels][2];  // kSegmentFrames each
  int64_t pinkMade = 0;
  std::vector<uint8_t> silence;  // one frame of each channel's rest
  int64_t done = 0;              // stream frames
  std::atomic<int64_t> referenceSamples{0};
  // Measuring: each channel's summer and rest sample, each chunk's totals in the segment at hand,
  // and the totals so far, the chunks merged in order.
  bool measure = false;
  std::optional<SampleSummer> summers[kMaxChannels];
  int32_t silenceSample[kMaxChannels] = {};
  SampleTotals segmentTotals[kSegmentFrames / kMaxChunkFrames][kMaxChannels];
  SampleTotals totals[kMaxChannels];
};

SignalRenderer::SignalRenderer(const TestSignal& testSignal, const SignalRenderOptions& options)
    : impl_(std::make_unique<Impl>(testSignal, options)) {}

SignalRenderer::~SignalRenderer() = default;

void SignalRenderer::Next(int64_t frames, std::span<uint8_t> out) {
  Impl& m = *impl_;
  if (frames < 0 || frames > m.stream.format.frames - m.done) {
    throw std::out_of_range("SignalRenderer::Next: more frames than remain");
  }
  if (out.size() / m.FrameSize() < static_cast<uint64_t>(frames)) {
    throw std::out_of_range("SignalRenderer::Next: the output holds fewer frames");
  }
  m.Render(frames, out.data());
}

void SignalRenderer::SkipTo(int64_t frame) {
  Impl& m = *impl_;
  if (frame < m.done || frame > m.stream.format.frames) {
    throw std::out_of_range("SignalRenderer::SkipTo: not a frame ahead");
  }
  // The pink noise runs through the frames passed over when the next segment is made.
  m.done = frame;
}

int64_t SignalRenderer::FramesDone() const {
  return impl_->done;
}

size_t SignalRenderer::FrameSize() const {
  return impl_->FrameSize();
}

int64_t SignalRenderer::ReferenceSamples() const {
  return impl_->referenceSamples.load();
}

StoredSums SignalRenderer::Sums(int channel) const {
  if (channel < 0 || channel >= impl_->channels) {
    throw std::out_of_range("SignalRenderer::Sums: no such channel");
  }
  if (!impl_->measure) return {};
  return impl_->summers[channel]->Sums(impl_->totals[channel]);
}

}  // namespace sorvel
