#include "WavePlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>

#include <utility>

#include "ImageReader.h"

namespace sorvel {
namespace {

// How often the playback clock is read while a sound plays.
constexpr int kEndPollMs = 10;
// Beyond the sound's own length, the time allowed for start-up stalls and the server's buffer
// before a sound whose clock does not advance is taken as lost.
constexpr int kDeadlineSlackMs = 5000;
// The clock is interpolated between the server's timing reports and may run a little ahead;
// silence follows the image, so waiting a little longer costs nothing.
constexpr qint64 kClockMarginUSecs = 30000;
// Qt 6.4 closes its connection to the sound server at exit while its own thread may still be
// reading the server's answers to a stream just closed, which can abort the process. A player
// going away gives those answers this long to arrive first.
constexpr int kSettleMs = 200;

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
  DeleteRetiredSinks();
  if (lastStop_.isValid() && !lastStop_.hasExpired(kSettleMs)) {
    QThread::msleep(static_cast<unsigned long>(kSettleMs - lastStop_.elapsed()));
  }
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

  sink_ = std::make_unique<QAudioSink>(device, *format);
  reader_ = new ImageReader(std::move(image), *format, sink_.get());
  sink_->start(reader_);
  if (sink_->state() == QAudio::StoppedState) {  // refused at once: stay silent
    Silence();
    return;
  }
  // Connected only now, so that nothing the start itself reports reaches the caller of Play.
  connect(sink_.get(), &QAudioSink::stateChanged, this, &WavePlayer::OnStateChanged);
  deadline_.start(static_cast<int>(reader_->DurationUSecs() / 1000) + kDeadlineSlackMs);
  endWatch_.start();
}

void WavePlayer::Stop() {
  Silence();
}

void WavePlayer::OnStateChanged(QAudio::State state) {
  // Idle is no sign of the end (the reader never runs dry, and the sink would report it about a
  // tenth of a second before the last frames are heard anyway): only a stop by failure counts.
  if (sink_ && state == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
    Silence();
    emit Interrupted();
  }
}

void WavePlayer::CheckHeardToEnd() {
  if (!sink_ || !reader_->ImageReadOut()) return;
  // The clock is the position being heard, the server's latency taken off.
  if (sink_->processedUSecs() < reader_->DurationUSecs() + kClockMarginUSecs) return;
  Silence();
  emit Finished();
}

void WavePlayer::Silence() {
  endWatch_.stop();
  deadline_.stop();
  if (!sink_) return;
  disconnect(sink_.get(), nullptr, this, nullptr);
  sink_->stop();
  lastStop_.start();
  std::exchange(reader_, nullptr)->Release();
  retired_.push_back(std::move(sink_));
  QTimer::singleShot(0, this, &WavePlayer::DeleteRetiredSinks);
}

void WavePlayer::DeleteRetiredSinks() {
  // Deleting a sink runs the event loop inside the backend's destructor, which may bring this
  // function back: take the sinks out of the list before deleting any of them.
  std::vector<std::unique_ptr<QAudioSink>> doomed;
  doomed.swap(retired_);
}

}  // namespace sorvel
