#include "app/artwork/IntroPicture.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include "app/artwork/Logo.h"
#include "app/artwork/Paint.h"

namespace tamboro::artwork {
namespace {

// Bands the window writes over, in the picture's coordinates: the slogan line and the
// two version labels at the foot.
constexpr QRectF kSloganBand(0, 174, 300, 28);
constexpr qreal kFootTop = 212;

void DrawStage(QPainter& painter, const QRectF& area) {
  QLinearGradient night(area.topLeft(), area.bottomLeft());
  night.setColorAt(0.0, QColor(8, 14, 34));
  night.setColorAt(0.6, QColor(10, 26, 68));
  night.setColorAt(1.0, QColor(4, 6, 14));
  painter.fillRect(area, night);
  // A spotlight from above on the logo.
  QRadialGradient spot(QPointF(area.center().x(), area.top() + 40), area.width() * 0.6);
  spot.setColorAt(0.0, QColor(80, 150, 255, 90));
  spot.setColorAt(1.0, QColor(80, 150, 255, 0));
  painter.fillRect(area, spot);
}

// A 3 x 3 block of small pads in mid-beat, some lit, with their light on the stage.
void DrawPads(QPainter& painter, QPointF centre) {
  const bool lit[9] = {true, false, true, false, true, false, false, true, false};
  const qreal size = 17, gap = 5;
  const qreal span = 3 * size + 2 * gap;
  const QRectF block(centre.x() - span / 2, centre.y() - span / 2, span, span);
  DrawRecess(painter, block.adjusted(-5, -5, 5, 5), 6, QColor(12, 14, 20));
  for (int i = 0; i < 9; ++i) {
    const QRectF pad(block.left() + (i % 3) * (size + gap), block.top() + (i / 3) * (size + gap),
                     size, size);
    const QPainterPath path = RoundedPath(pad, 3);
    if (lit[i]) DrawSoftShadow(painter, path, 4, QPointF(), QColor(255, 170, 60, 220));
    QLinearGradient face(pad.topLeft(), pad.bottomLeft());
    face.setColorAt(0, lit[i] ? QColor(255, 246, 226) : QColor(80, 84, 92));
    face.setColorAt(1, lit[i] ? QColor(240, 200, 140) : QColor(44, 46, 52));
    painter.fillPath(path, face);
  }
}

// Level meters either side of the pads.
void DrawMeters(QPainter& painter, qreal left, qreal bottom, bool mirrored) {
  const int levels[] = {5, 8, 6, 9, 4, 7, 3};
  for (int i = 0; i < 7; ++i) {
    const int column = mirrored ? 6 - i : i;
    for (int step = 0; step < levels[column]; ++step) {
      const QRectF cell(left + i * 9, bottom - (step + 1) * 5, 7, 3.5);
      const QColor colour = step >= 8   ? QColor(255, 90, 70)
                            : step >= 6 ? QColor(255, 200, 60)
                                        : QColor(80, 170, 255);
      painter.fillRect(cell, colour);
    }
  }
}

}  // namespace

void PaintIntroPicture(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.translate(rect.topLeft());
  const QRectF area(0, 0, rect.width(), rect.height());
  DrawStage(painter, area);
  PaintLogo(painter, QRectF(18, 14, area.width() - 36, 80), true);

  DrawPads(painter, QPointF(area.center().x(), 136));
  DrawMeters(painter, 24, 164, false);
  DrawMeters(painter, area.width() - 24 - 61, 164, true);

  // The slogan band: darker glass between two thin blue lines.
  painter.fillRect(kSloganBand, QColor(0, 0, 0, 120));
  painter.setPen(QPen(QColor(90, 160, 255, 160), 1));
  painter.drawLine(QPointF(0, kSloganBand.top() + 0.5),
                   QPointF(area.width(), kSloganBand.top() + 0.5));
  painter.drawLine(QPointF(0, kSloganBand.bottom() - 0.5),
                   QPointF(area.width(), kSloganBand.bottom() - 0.5));

  // The foot stays dark for the white version labels; the maker's name signs it on the right.
  QLinearGradient foot(QPointF(0, kFootTop), QPointF(0, area.height()));
  foot.setColorAt(0, QColor(6, 10, 24, 200));
  foot.setColorAt(1, QColor(2, 3, 8, 255));
  painter.fillRect(QRectF(0, kFootTop, area.width(), area.height() - kFootTop), foot);
  DrawPrintedText(painter, QRectF(150, 222, area.width() - 164, 24),
                  Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("QUORVANE"),
                  CaptionFont(10, true, 2.5), QColor(120, 170, 240));
  painter.restore();
}

}  // namespace tamboro::artwork
