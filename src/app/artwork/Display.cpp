/*
 * Builds the display glass from translucent layers over a blue body, so the order of the fills
 * decides the look.
 */
#include "app/artwork/Display.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include "app/artwork/Paint.h"

namespace tamboro::artwork {

QColor DisplayInk() { return QColor(222, 240, 255); }

// The bezel reaches 2 pixels beyond rect on every side, so the caller has to leave that much room
// around the glass.
void PaintDisplayPanel(QPainter& painter, const QRectF& rect, qreal radius) {
  painter.save();
  // A dark bezel around the glass.
  DrawRecess(painter, rect.adjusted(-2, -2, 2, 2), radius + 2, QColor(10, 11, 14));
  const QPainterPath glass = RoundedPath(rect, radius);
  QLinearGradient body(rect.topLeft(), rect.bottomLeft());
  body.setColorAt(0.0, QColor(22, 70, 170));
  body.setColorAt(0.55, QColor(12, 48, 132));
  body.setColorAt(1.0, QColor(8, 30, 92));
  painter.fillPath(glass, body);

  // Backlight brightest in the middle.
  QRadialGradient backlight(rect.center(), rect.width() * 0.6);
  // The radius is 0.6 of the width, so a faint light still reaches the left and right edges.
  backlight.setColorAt(0.0, QColor(70, 150, 255, 70));
  backlight.setColorAt(1.0, QColor(70, 150, 255, 0));
  painter.fillPath(glass, backlight);

  // Faint scan lines, as on a real display.
  painter.setClipPath(glass);
  painter.setPen(QPen(QColor(0, 10, 40, 40), 0.5));
  // Lines start 1 below the top and stop short of the bottom; a 31-pixel panel gets 15.
  for (qreal y = rect.top() + 1; y < rect.bottom(); y += 2) {
    painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
  }
  painter.setClipping(false);

  // Panels lower than 12 pixels get a shadow of a third of their height, so it cannot fill the
  // glass.
  DrawInnerShadow(painter, glass, std::min(4.0, rect.height() / 3.0), QColor(0, 0, 20, 190));

  // Gloss over the upper half of the glass.
  const QRectF gloss(rect.left() + 1, rect.top() + 1, rect.width() - 2, rect.height() * 0.45);
  QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
  shine.setColorAt(0.0, QColor(255, 255, 255, 52));
  shine.setColorAt(1.0, QColor(255, 255, 255, 6));
  painter.fillPath(RoundedPath(gloss, std::max(0.0, radius - 1)), shine);
  painter.restore();
}

}  // namespace tamboro::artwork
