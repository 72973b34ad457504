// SPDX-License-Identifier: MIT
#include "cli/PlainNumbers.h"

#include "panel/NumberText.h"

namespace sorvel {
namespace {

// Rewrites the number texts inside the caller's options in place, through pointers to the members,
// first the shared ones and then four per channel. A number text missing from these lists stays as
// typed.
void MakePlain(std::string& text) {
  text = PlainNumberText(text);
}

}  // namespace

void MakeNumbersPlain(RenderOptions& o) {
  for (std::string* text : {&o.channels, &o.bits, &o.rate, &o.seconds, &o.frames, &o.a4, &o.fade,
                            &o.seed, &o.fullScaleVolts}) {
    MakePlain(*text);
  }
  for (ChannelOptions& channel : o.channel) {
    for (std::string* text :
         {&channel.freq, &channel.endFreq, &channel.level, &channel.harmonics}) {
      MakePlain(*text);
    }
  }
}

}  // namespace sorvel
