#pragma once
// The nine rubber pads: lit (playing), muted (darkened) and pressed (the look the
// background gives while a pad's picture is hidden under the mouse).

#include <QChar>
#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

enum class PadLook { lit, muted, pressed };

// The recess a pad sits in, cut into the panel.
void PaintPadSocket(QPainter& painter, const QRectF& place);

// The rubber key marked with letter, in a panel that has the pad's socket at place.
void PaintPad(QPainter& painter, const QRectF& place, QChar letter, PadLook look);

}  // namespace tamboro::artwork
