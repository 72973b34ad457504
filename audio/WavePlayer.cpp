#include "WavePlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <utility>

#include "ImageReader.h"

namespace sorvel {
namespace {

// How often the playback clock is read once the server has every frame.
constexpr int kEndPollMs = 10;
// Beyond the sound's own length, the time allowed for start-up stalls and the server's buffer
// before a sound whose clock does not advance is taken as lost.
constexpr int kDeadlineSlackMs = 5000;
// The clock counts whole microseconds of frames; allow for its rounding.
constexpr qint64 kClockToleranceUSecs = 100;

}  // namespace

WavePlayer::WavePlayer(QObject* parent) : WavePlayer(AcceptsFormat{}, parent) {}

WavePlayer::WavePlayer(AcceptsFormat alsoRequired, QObject* parent)
    : QObject(parent), alsoRequired_(std::move(alsoRequired)) {
  // The first look at the device list connects to the sound server; do it now rather than inside
  // the first Play.
  QMediaDevices::defaultAudioOutput();
  endWatch_.setInterval(kEndPollMs);
  connect(&endWatch_, &QTimer::timeout, this, &WavePlayer::CheckHeardToEnd);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    Silence();
    emit Interrupted();
  });
}

WavePlayer::~WavePlayer() {
  Silence();
}

void WavePlayer::Play(std::shared_ptr<const WaveImage> image) {
  Silence();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (!image || device.isNull()) return;
  const auto accepts = [&](const QAudioFormat& format) {
    return device.isFormatSupported(format) && (!alsoRequired_ || alsoRequired_(format));
  };
  const auto format = ChooseOutputFormat(image->format(), device.preferredFormat(), accepts);
  if (!format) return;

  sink_ = new QAudioSink(device, *format, this);
  reader_ = new ImageReader(std::move(image), *format, sink_);
  sink_->start(reader_);
  if (sink_->state() == QAudio::StoppedState) {  // refused at once: stay silent
    Silence();
    return;
  }
  // Connected only now, so that nothing the start itself reports reaches the caller of Play.
  connect(sink_, &QAudioSink::stateChanged, this, &WavePlayer::OnStateChanged);
  deadline_.start(static_cast<int>(reader_->DurationUSecs() / 1000) + kDeadlineSlackMs);
  OnStateChanged(sink_->state());
}

void WavePlayer::Stop() {
  Silence();
}

void WavePlayer::OnStateChanged(QAudio::State state) {
  if (!sink_) return;
  if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
    Silence();
    emit Interrupted();
  } else if (state == QAudio::IdleState && reader_->atEnd() && !endWatch_.isActive()) {
    // Idle only means the server holds the last frames: about a tenth of a second is still to be
    // heard, so stopping now would cut the end. Wait for the playback clock instead.
    endWatch_.start();
  }
}

void WavePlayer::CheckHeardToEnd() {
  if (!sink_) return;
  if (sink_->processedUSecs() + kClockToleranceUSecs < reader_->DurationUSecs()) return;
  Silence();
  emit Finished();
}

void WavePlayer::Silence() {
  endWatch_.stop();
  deadline_.stop();
  if (!sink_) return;
  QAudioSink* sink = std::exchange(sink_, nullptr);
  ImageReader* reader = std::exchange(reader_, nullptr);
  disconnect(sink, nullptr, this, nullptr);
  sink->stop();
  reader->Release();
  // The sink may be the sender of the signal being handled: let it go once control is back in
  // the event loop.
  sink->deleteLater();
}

}  // namespace sorvel
