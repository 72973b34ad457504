// SPDX-License-Identifier: MIT
// sorvel-play-probe: drives a WavePlayer step by step, for tests that record what it plays.
//
//   sorvel-play-probe STEP...
//     play FILE   hands the WAV file (as sorvel-render writes it) to the player; prints
//                 "play <milliseconds the call took> playing=<0|1>" (0: known at once that nothing
//                 will be heard, such as when no server answers the connection)
//     sleep MS    runs the event loop for MS milliseconds
//     end         runs the event loop until the sound ends; prints "finished" or "interrupted"
//                 ("interrupted" also for a sound the server never took up), or "silent" when no
//                 sound was playing
//     state       prints "playing=<0|1>"
//     input       runs the event loop until a line arrives on standard input (a test's cue, e.g.
//                 once it has brought the sound server back)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <unistd.h>

#include "audio/WavePlayer.h"

namespace {

uint32_t Word(const QByteArray& bytes, int offset, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[offset + i]);
  return value;
}

std::shared_ptr<const sorvel::WaveImage> LoadImage(const char* path) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 44) return nullptr;
  sorvel::WaveFormat format;
  format.channels = static_cast<uint16_t>(Word(bytes, 22, 2));
  format.sampleRate = static_cast<int32_t>(Word(bytes, 24, 4));
  format.bytesPerSample = static_cast<uint16_t>(Word(bytes, 34, 2) / 8);
  const uint32_t dataSize = Word(bytes, 40, 4);
  format.sampleCount = static_cast<int32_t>(dataSize / format.FrameSize());
  auto image = std::make_shared<sorvel::WaveImage>(format);
  const auto samples = image->AppendZeros(dataSize);
  std::memcpy(samples.data(), bytes.constData() + 44, dataSize);
  return image;
}

void RunEventLoopFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Reads standard input a byte at a time so nothing after the line is swallowed for the next cue.
void RunEventLoopUntilLine() {
  QEventLoop loop;
  QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&loop] {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n <= 0 || c == '\n') loop.quit();
  });
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  sorvel::WavePlayer player;
  std::optional<const char*> ending;
  QObject::connect(&player, &sorvel::WavePlayer::Finished, [&] { ending = "finished"; });
  QObject::connect(&player, &sorvel::WavePlayer::Interrupted, [&] { ending = "interrupted"; });

  for (int i = 1; i < argc; ++i) {
    const char* step = argv[i];
    if (std::strcmp(step, "play") == 0 && i + 1 < argc) {
      auto image = LoadImage(argv[++i]);
      if (!image) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      ending.reset();
      QElapsedTimer timer;
      timer.start();
      player.Play(std::move(image));
      const double ms = timer.nsecsElapsed() / 1e6;
      std::printf("play %.3f playing=%d\n", ms, player.IsPlaying());
    } else if (std::strcmp(step, "sleep") == 0 && i + 1 < argc) {
      RunEventLoopFor(std::atoi(argv[++i]));
    } else if (std::strcmp(step, "end") == 0) {
      while (!ending && player.IsPlaying()) RunEventLoopFor(5);
      // The sound thread posts the end before IsPlaying turns false; one that ended between the
      // last run of the loop and the check is still waiting to be delivered.
      QCoreApplication::sendPostedEvents();
      std::printf("%s\n", ending.value_or("silent"));
    } else if (std::strcmp(step, "input") == 0) {
      RunEventLoopUntilLine();
    } else if (std::strcmp(step, "state") == 0) {
      std::printf("playing=%d\n", player.IsPlaying());
    } else {
      std::fprintf(stderr, "unknown step %s\n", step);
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
