#pragma once
// The quantize display: a bar on the display glass, lit in 16, 8 or 4 segments, or whole
// when quantizing is off.

#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

// segments 0 lights the bar undivided.
void PaintQuantizeBar(QPainter& painter, const QRectF& place, int segments);

}  // namespace tamboro::artwork
