#pragma once
// Which sample format an image is handed to the sound device in.

#include <QAudioFormat>

#include <functional>
#include <optional>

#include "WaveImage.h"

namespace sorvel {

// Answers whether the output device takes samples in a format.
using AcceptsFormat = std::function<bool(const QAudioFormat&)>;

// The image's own format: unsigned 8-bit or signed 16-bit, 1 or 2 channels, its sample rate.
QAudioFormat ImageAudioFormat(const WaveFormat& format);

// The first format the device accepts, trying in turn the image's own, then 16-bit at the image's
// rate, at 44100 Hz and at 48000 Hz, then the device's preferred format. nullopt when none is
// accepted.
std::optional<QAudioFormat> ChooseOutputFormat(const WaveFormat& format,
                                               const QAudioFormat& preferred,
                                               const AcceptsFormat& accepts);

}  // namespace sorvel
