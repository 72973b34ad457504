// SPDX-License-Identifier: MIT
#pragma once
// The picture of the waveform preview: two periods of each channel on a black field with a green
// grid, drawn onto any painter.

#include <QColor>

#include "panel/ToneSettings.h"

class QPainter;

namespace sorvel::ui {

// The picture's colours.
inline const QColor kPreviewBackground(0, 0, 0);
inline const QColor kPreviewGrid(0, 128, 0);
inline const QColor kPreviewLeftCurve(0, 0, 255);
inline const QColor kPreviewRightCurve(255, 0, 0);
inline const QColor kPreviewMonoBlock(128, 128, 128);

// The picture's two lengths in pixels of the surface it is drawn on: the margin between its sides
// and the plot area, and the width of the pen.
struct PreviewPixels {
  int margin = 10;
  int pen = 1;
};

// The picture at a device pixel ratio s (device pixels per logical pixel) is drawn in device
// pixels: W and H are the box's size in device pixels, and the algorithm runs with them unchanged
// except that its two lengths are scaled: margin round(10 s), pen max(1, round(s)). So the curve
// has a vertex in every device column and its height is rounded to device pixels. A pen T pixels
// wide covers, for each pixel a 1-pixel pen would cover, the T x T square reaching (T - 1) div 2
// pixels left of and above it. At s = 1 this is the picture in logical pixels exactly.
PreviewPixels PreviewPixelsAt(double devicePixelRatio);

// Offset in pixels, upwards positive, of point i (0..n) of channel c's curve in a picture `height`
// pixels high: the channel's value at phase 4 pi i / n scaled so that 1 at 0 dB is height / 5.
int CurveOffset(const ToneSettings& settings, Channel c, int i, int n, int height);

// Draws the whole picture into the rectangle (0, 0)-(width, height) of `painter`, in the painter's
// pixels, for any size (nothing but the field and the grid when width <= 2 x margin). `stereo`
// draws the right channel in the lower half; mono covers the lower half in grey.
void DrawWavePreview(QPainter& painter, int width, int height, const ToneSettings& settings,
                     bool stereo, PreviewPixels pixels = {});

}  // namespace sorvel::ui
