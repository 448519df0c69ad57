#pragma once
// The intro window's artwork (300 x 260): the logo over a dark stage with lit pads, a band
// for the slogan line and a dark foot for the version labels, all of which the window writes
// over it in white.

#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

void PaintIntroPicture(QPainter& painter, const QRectF& rect);

}  // namespace tamboro::artwork
