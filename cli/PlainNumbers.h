// SPDX-License-Identifier: MIT
#pragma once
// Numbers typed with a Japanese input method ("－６", "４４１００", "−6") are read as the window
// reads them: as their ASCII forms.

#include "cli/RenderOptions.h"

namespace sorvel {

// Replaces the text of every option that holds numbers (all but the output file and the names of
// waves, presets and dither) by its PlainNumberText, so that every check and every reader after it
// sees the ASCII form. ASCII texts stay as they are.
void MakeNumbersPlain(RenderOptions& options);

}  // namespace sorvel
