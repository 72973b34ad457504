#pragma once
// The picture of the waveform preview: two periods of each channel on a black field with a green
// grid, drawn onto any painter.

#include <QColor>

#include "ToneSettings.h"

class QPainter;

namespace sorvel::ui {

// The picture's colours.
inline const QColor kPreviewBackground(0, 0, 0);
inline const QColor kPreviewGrid(0, 128, 0);
inline const QColor kPreviewLeftCurve(0, 0, 255);
inline const QColor kPreviewRightCurve(255, 0, 0);
inline const QColor kPreviewMonoBlock(128, 128, 128);

// Offset in pixels, upwards positive, of point i (0..n) of channel c's curve in a picture `height`
// pixels high: the channel's value at phase 4 pi i / n scaled so that 1 at 0 dB is height / 5.
int CurveOffset(const ToneSettings& settings, Channel c, int i, int n, int height);

// Draws the whole picture into the rectangle (0, 0)-(width, height) of `painter`, for any size
// (nothing but the field and the grid when width <= 20). `stereo` draws the right channel in the
// lower half; mono covers the lower half in grey.
void DrawWavePreview(QPainter& painter, int width, int height, const ToneSettings& settings,
                     bool stereo);

}  // namespace sorvel::ui
