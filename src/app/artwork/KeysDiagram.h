#pragma once
// The keys window's picture (254 x 300): a keyboard with its key groups coloured, and a
// legend saying what each group does.

#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

void PaintKeysDiagram(QPainter& painter, const QRectF& rect);

}  // namespace tamboro::artwork
