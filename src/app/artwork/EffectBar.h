#pragma once
// The effect bar along the bottom of the main window (400 x 50 at 0, 340): its captions and
// the three effect buttons V, B and N.

#include <QChar>
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

// The bar in window coordinates, with the buttons pushed in (their look while held).
void PaintEffectBar(QPainter& painter);

// The recess an effect button sits in.
void PaintEffectButtonSocket(QPainter& painter, const QRectF& place);

// One effect button, drawn into its socket; pressed lights its ring, as the effect is on while it
// is held.
void PaintEffectButton(QPainter& painter, const QRectF& place, QChar letter, const QColor& accent,
                       bool pressed);

}  // namespace tamboro::artwork
