#pragma once
// The product's logo: the name in chrome letters over a blue underline, and an optional
// line beneath saying what it is.

#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

// Fits the logo into rect, centred.
void PaintLogo(QPainter& painter, const QRectF& rect, bool withSubtitle);

}  // namespace tamboro::artwork
