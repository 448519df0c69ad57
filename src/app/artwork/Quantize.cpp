#include "app/artwork/Quantize.h"

#include <QLinearGradient>

#include "app/artwork/Paint.h"

namespace tamboro::artwork {

void PaintQuantizeBar(QPainter& painter, const QRectF& place, int segments) {
  painter.save();
  const QRectF bar = place.adjusted(3, 3, -3, -3);
  const int count = segments > 0 ? segments : 1;
  // Fewer, longer segments get wider gaps, so each grid reads at a glance.
  const qreal gap = segments >= 16 ? 1.4 : segments >= 8 ? 2.0 : segments > 0 ? 3.0 : 0.0;
  const bool off = segments <= 0;
  const qreal width = (bar.width() - gap * (count - 1)) / count;

  // The whole row glows faintly behind the segments.
  if (!off) DrawSoftShadow(painter, RoundedPath(bar, 1), 1.2, QPointF(), QColor(80, 190, 255, 110));
  for (int i = 0; i < count; ++i) {
    const QRectF segment(bar.left() + i * (width + gap), bar.top(), width, bar.height());
    QLinearGradient light(segment.topLeft(), segment.bottomLeft());
    // The first segment of every beat is brighter, so the grid reads at a glance.
    const bool downbeat = segments >= 8 && i % (segments / 4) == 0;
    // With quantizing off the bar is one dim strip: no grid to snap to.
    light.setColorAt(0.0, off        ? QColor(90, 140, 200)
                          : downbeat ? QColor(240, 252, 255)
                                     : QColor(200, 238, 255));
    light.setColorAt(1.0, off        ? QColor(50, 95, 170)
                          : downbeat ? QColor(120, 215, 255)
                                     : QColor(70, 175, 250));
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawRoundedRect(segment, 0.8, 0.8);
  }
  painter.restore();
}

}  // namespace tamboro::artwork
