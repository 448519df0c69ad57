#pragma once
// The main window's panel (400 x 340): brushed metal with the three display panels, the
// printed captions, the logo, and every control in the look it has while its picture is
// hidden (pads and buttons pushed in, lamp dark).

#include <QPainter>

namespace tamboro::artwork {

void PaintBackground(QPainter& painter);

}  // namespace tamboro::artwork
