// SPDX-License-Identifier: MIT
// The commands every front end drives: which handlers a copy fires, and what a build the machine
// refuses leaves behind.

#include "panel/PanelCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>

#include "panel/HeadlessPanel.h"

namespace sorvel {
namespace {

// A copy sets the target's controls in turn; each fires its handler (and so redraws the preview)
// only when its value really changes, and the copy ends with SetRB.
TEST(PanelCommandsTest, CopyFiresAHandlerPerRealChange) {
  ToneState state;
  HeadlessPanel panel(state);
  panel.ClickStereo();
  EXPECT_TRUE(panel.rightChannelVisible);

  int before = panel.previewRedraws;
  panel.Bt_LtoRClick();  // equal controls: only the closing SetRB
  EXPECT_EQ(panel.previewRedraws - before, 1);

  panel.sliders[kLeft][1] = 30;
  panel.sliders[kLeft][4] = 5;
  panel.SetSB();
  panel.ClickWave(kLeft, wkNok);
  panel.TypeLevel(kLeft, "-6");
  panel.Step(kLeft, FrequencyStep::kSharp);
  before = panel.previewRedraws;
  panel.Bt_LtoRClick();
  // Two sliders (SetSB each), the sawtooth button (SetRB), the level text (SetSB), then SetRB.
  EXPECT_EQ(panel.previewRedraws - before, 5);
  EXPECT_EQ(panel.freqText[kRight], "466.16");
  EXPECT_EQ(panel.levelText[kRight], "-6");
  EXPECT_EQ(panel.sliders[kRight], panel.sliders[kLeft]);
  EXPECT_FALSE(panel.harmonicPanelVisible[kRight]);
  EXPECT_EQ(state.settings.Wave[kRight], int32_t{wkNok});
  EXPECT_EQ(state.settings.Amp[kRight], state.settings.Amp[kLeft]);
  EXPECT_EQ(state.settings.Harm[kRight], state.settings.Harm[kLeft]);
  EXPECT_EQ(state.settings.Freq[kRight], 440.0);  // the text only, until the next Play

  panel.ClickMono();
  EXPECT_FALSE(panel.rightChannelVisible);
}

struct FailureCase {
  const char* name;
  bool afterAGoodBuild;
};

class BuildFailureTest : public testing::TestWithParam<FailureCase> {};

// The renderer gives up the way the machine makes it: no memory for the image.
ImageRenderer Refusing() {
  return [](const TWaveParams&, const ProgressFn& progress) -> std::shared_ptr<const WaveImage> {
    progress(40);
    throw std::bad_alloc();
  };
}

TEST_P(BuildFailureTest, LeavesTheControlsTheImageAndTheRecordAndTheNextPlayRetries) {
  const FailureCase& c = GetParam();
  ToneState state;
  HeadlessPanel panel(state);
  if (c.afterAGoodBuild) {
    ASSERT_FALSE(panel.Play());
  }
  const auto previous = state.WaveStream;
  const TWaveParams recorded = state.PrevParams;

  panel.format.eightBitChecked = false;  // a setting the failed build was asked for
  panel.TypeLevel(kLeft, "-3");
  const auto failure = panel.Play(Refusing());
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->reason.empty());
  EXPECT_TRUE(panel.commandsEnabled);
  EXPECT_EQ(panel.caption, PlayCaption::kPlay);
  EXPECT_EQ(panel.progress, 0);
  EXPECT_EQ(state.WaveStream, previous);
  EXPECT_TRUE(SameParams(state.PrevParams, recorded));
  // Generated says whether Save has an image to write: after a failed first build it has none.
  EXPECT_EQ(state.settings.Generated, c.afterAGoodBuild);

  // Nothing changed since, yet the next press builds what the failed one was asked for.
  ASSERT_FALSE(panel.Play());
  ASSERT_TRUE(state.WaveStream);
  EXPECT_NE(state.WaveStream, previous);
  EXPECT_EQ(state.WaveStream->format().bytesPerSample, 2);
  EXPECT_TRUE(state.settings.Generated);
  EXPECT_TRUE(SameParams(state.PrevParams, state.CurParams));
}

INSTANTIATE_TEST_SUITE_P(Failures, BuildFailureTest,
                         testing::Values(FailureCase{"first_build_no_memory", false},
                                         FailureCase{"later_build_no_memory", true}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace sorvel
