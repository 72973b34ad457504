// SPDX-License-Identifier: MIT
#pragma once
// Writing an image to a file the user chose, never destroying the file it replaces.

#include <QString>

#include "io/WaveImage.h"

namespace sorvel {

// Writes every byte of `image` to `path`, creating the file or replacing the one there, as
// WriteWholeFile does: the old file stays as it was until the new one is complete wherever the
// system allows it, and a failure leaves nothing behind.
// Returns an empty string on success, otherwise the message for the user:
//   ファイル "<absolute path>" を作成できません。
//   <the system's reason>
QString SaveImage(const WaveImage& image, const QString& path);

}  // namespace sorvel
