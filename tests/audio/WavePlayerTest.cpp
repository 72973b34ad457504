// SPDX-License-Identifier: MIT
// The player against a real private sound server (WavePlayer.*) and with none at all
// (WavePlayerWithoutServer.*): what it holds, when it lets go, and what it says.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "audio/WavePlayer.h"
#include "tests/audio/AudioTestImages.h"

namespace sorvel {
namespace {

// How long a sound of a second or less may take to be reported finished. Generous: the test
// machines are shared, and a loaded one delays the server's clock and our event loop alike; the
// lower bound on the elapsed time is what shows the player waits for the whole sound.
constexpr int kFinishWaitMs = 20000;

class WavePlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qEnvironmentVariableIsSet("SORVEL_PULSE_PID"))
        << "needs a sound server: run under scripts/with-sound-server.sh";
  }

  WavePlayer player_;
  QSignalSpy finished_{&player_, &WavePlayer::Finished};
  QSignalSpy interrupted_{&player_, &WavePlayer::Interrupted};
};

TEST_F(WavePlayerTest, HoldsTheImageWhilePlayingAndLetsGoOnStop) {
  // Longer than the server is asked to hold, so that the player still reads from it.
  auto image = test::Tone(10.0);
  const std::weak_ptr<const WaveImage> watch = image;
  player_.Play(std::move(image));
  EXPECT_TRUE(player_.IsPlaying());
  QTest::qWait(300);
  EXPECT_FALSE(watch.expired());

  player_.Stop();
  EXPECT_FALSE(player_.IsPlaying());
  EXPECT_TRUE(watch.expired());
  QTest::qWait(300);
  EXPECT_EQ(finished_.count(), 0);
  EXPECT_EQ(interrupted_.count(), 0);
}

TEST_F(WavePlayerTest, LetsGoOfTheImageOnceTheServerHoldsAllOfIt) {
  auto image = test::Tone(1.0);
  const std::weak_ptr<const WaveImage> watch = image;
  player_.Play(std::move(image));
  QTest::qWait(300);
  EXPECT_TRUE(player_.IsPlaying());
  EXPECT_TRUE(watch.expired());
  ASSERT_TRUE(finished_.wait(kFinishWaitMs));
}

TEST_F(WavePlayerTest, ANewImageReplacesTheOldOneWhichIsLetGoAtOnce) {
  auto first = test::Tone(3.0);
  auto second = test::Tone(0.5, 880);
  const std::weak_ptr<const WaveImage> watchFirst = first, watchSecond = second;
  player_.Play(std::move(first));
  QTest::qWait(200);
  player_.Play(std::move(second));
  EXPECT_TRUE(watchFirst.expired());

  ASSERT_TRUE(finished_.wait(kFinishWaitMs));
  EXPECT_EQ(finished_.count(), 1);  // for the second only: a replaced sound does not finish
  EXPECT_EQ(interrupted_.count(), 0);
  EXPECT_TRUE(watchSecond.expired());
}

TEST_F(WavePlayerTest, FinishesOnlyAfterTheWholeSound) {
  auto image = test::Tone(1.0);
  const std::weak_ptr<const WaveImage> watch = image;
  QElapsedTimer sinceStart;
  sinceStart.start();
  player_.Play(std::move(image));
  ASSERT_TRUE(finished_.wait(kFinishWaitMs));
  EXPECT_GE(sinceStart.elapsed(), 1000);
  EXPECT_FALSE(player_.IsPlaying());
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(interrupted_.count(), 0);
}

TEST_F(WavePlayerTest, NothingToPlayIsSilence) {
  player_.Play(nullptr);
  EXPECT_FALSE(player_.IsPlaying());
}

TEST(WavePlayerWithoutServer, PlayReturnsSilentlyAndKeepsNothing) {
  ASSERT_FALSE(qEnvironmentVariableIsSet("SORVEL_PULSE_PID")) << "run without a sound server";
  WavePlayer player;
  QSignalSpy finished(&player, &WavePlayer::Finished);
  QSignalSpy interrupted(&player, &WavePlayer::Interrupted);
  auto image = test::Tone(1.0);
  const std::weak_ptr<const WaveImage> watch = image;
  player.Play(std::move(image));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_TRUE(watch.expired());
  QTest::qWait(200);
  EXPECT_EQ(finished.count() + interrupted.count(), 0);
  player.Stop();
}

}  // namespace
}  // namespace sorvel

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
