// sorvel-play: plays one image of this program, read from standard input, through the sound
// server and returns once it has been heard to the end. sorvel-render starts it for --play; its
// messages carry the name it was started under.
//
// Exit status: 0 heard to the end; 2 the input is not an image of this program; 3 nothing (or not
// all) could be played.

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <vector>

#include "WaveImage.h"
#include "WavePlayer.h"

namespace {

constexpr int kNotAnImage = 2;
constexpr int kNotPlayed = 3;

std::vector<uint8_t> ReadStandardInput() {
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 0
                               ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString()
                               : "sorvel-play";
  auto image = sorvel::ReadWaveImage(ReadStandardInput());
  if (!image) {
    std::cerr << name << ": standard input is not a tone image\n";
    return kNotAnImage;
  }

  QCoreApplication application(argc, argv);
  sorvel::WavePlayer player;
  QObject::connect(&player, &sorvel::WavePlayer::Finished, &application,
                   [] { QCoreApplication::exit(0); });
  QObject::connect(&player, &sorvel::WavePlayer::Interrupted, &application, [&name] {
    std::cerr << name << ": the sound output failed before the end of the tone\n";
    QCoreApplication::exit(kNotPlayed);
  });
  player.Play(std::move(image));
  if (!player.IsPlaying()) {
    std::cerr << name << ": no sound output takes the tone; nothing was played\n";
    return kNotPlayed;
  }
  return application.exec();
}
