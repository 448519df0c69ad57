#pragma once
// The blue display glass set into the panel: behind the loop labels and the quantize bar.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

// The colour the display labels are meant to be written in, readable on the glass.
QColor DisplayInk();

// A recessed, backlit blue glass panel with a glossy top half.
void PaintDisplayPanel(QPainter& painter, const QRectF& rect, qreal radius);

}  // namespace tamboro::artwork
