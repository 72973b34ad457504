/*
 * Describes an image's samples in Qt's terms and picks the format for the device by asking a
 * caller-supplied test about a short list of candidates, in order of preference.
 */
#include "OutputFormat.h"

#include <vector>

namespace sorvel {
namespace {

QAudioFormat Int16Format(int channels, int rate) {
  QAudioFormat format;
  format.setSampleFormat(QAudioFormat::Int16);
  format.setChannelCount(channels);
  format.setSampleRate(rate);
  return format;
}

}  // namespace

QAudioFormat ImageAudioFormat(const WaveFormat& format) {
  QAudioFormat audio;
  audio.setSampleFormat(format.bytesPerSample == 1 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  audio.setChannelCount(format.channels);
  audio.setSampleRate(format.sampleRate);
  return audio;
}

std::optional<QAudioFormat> ChooseOutputFormat(const WaveFormat& format,
                                               const QAudioFormat& preferred,
                                               const AcceptsFormat& accepts) {
  // All but the last keep the image's channel count, so only the preferred format can call for
  // channel mapping. For a 16-bit image the first two are equal and a refusal is asked for twice.
  const std::vector<QAudioFormat> candidates = {
      ImageAudioFormat(format),
      Int16Format(format.channels, format.sampleRate),
      Int16Format(format.channels, 44100),
      Int16Format(format.channels, 48000),
      preferred,
  };
  for (const QAudioFormat& candidate : candidates) {
    // Validity is tested first, so the callback is not asked about an unset format.
    if (candidate.isValid() && accepts(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace sorvel
