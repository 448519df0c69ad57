/*
 * Paints a pad in two layers that share one well: the socket, with its rim, belongs to the panel,
 * and the rubber key is drawn over it. The key first repaints the well's floor, which covers an
 * earlier look, then builds up from glow or shadow through body, dome and edge to the letter. The
 * look selects the colours, the face's position and the edge treatment, while the clip holds it
 * all inside the well.
 */
#include "app/artwork/Pads.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include "app/artwork/Paint.h"

namespace tamboro::artwork {
namespace {

struct PadColours {
  QColor top, bottom, centre, letter, letterHighlight;
};

// A look that is neither muted nor pressed gets the lit colours.
PadColours ColoursOf(PadLook look) {
  if (look == PadLook::muted)
    return {QColor(84, 87, 93), QColor(50, 52, 56), QColor(92, 95, 101), QColor(34, 35, 39),
            QColor(255, 255, 255, 40)};
  if (look == PadLook::pressed)
    return {QColor(255, 236, 200), QColor(236, 204, 150), QColor(255, 248, 230),
            QColor(120, 86, 40), QColor(255, 255, 255, 130)};
  return {QColor(250, 247, 238), QColor(224, 214, 194), QColor(255, 253, 247), QColor(104, 98, 86),
          QColor(255, 255, 255, 170)};
}

// The one unit left round the well is where DrawRecess strokes the socket's rim. Both painters
// must use this same rectangle, or the key's floor would not match its socket.
QRectF WellOf(const QRectF& place) { return place.adjusted(1, 1, -1, -1); }
constexpr qreal kWellRadius = 9;
const QColor kWellFloor(22, 23, 26);

}  // namespace

void PaintPadSocket(QPainter& painter, const QRectF& place) {
  DrawRecess(painter, WellOf(place), kWellRadius, kWellFloor);
}

void PaintPad(QPainter& painter, const QRectF& place, QChar letter, PadLook look) {
  painter.save();
  const QRectF well = WellOf(place);
  // The glow spreads further than the gap round the face, so without the clip it would spill over
  // the rim and panel.
  painter.setClipPath(RoundedPath(well, kWellRadius));
  DrawRecessFloor(painter, well, kWellRadius, kWellFloor);

  const bool pressed = look == PadLook::pressed;
  const PadColours colours = ColoursOf(look);
  // A place of 72 x 73 gives a well of 70 x 71. At rest the face is 62 x 62 with 4 units above and
  // 5 below; pressed it is 60 x 61 with 6 above and 4 below, so it looks smaller and lower.
  const QRectF face = pressed ? well.adjusted(5, 6, -5, -4) : well.adjusted(4, 4, -4, -5);
  const QPainterPath facePath = RoundedPath(face, 7);

  // Light leaking round the edge of a backlit pad; a plain drop shadow for a dark one.
  if (look == PadLook::muted) {
    DrawSoftShadow(painter, facePath, 2.5, QPointF(0, 2), QColor(0, 0, 0, 200));
  } else {
    DrawSoftShadow(painter, facePath, pressed ? 5 : 4.5, QPointF(0, 0),
                   pressed ? QColor(255, 160, 40, 230) : QColor(255, 184, 90, 235));
    if (!pressed) DrawSoftShadow(painter, facePath, 2, QPointF(0, 2), QColor(0, 0, 0, 120));
  }

  QLinearGradient body(face.topLeft(), face.bottomLeft());
  body.setColorAt(0.0, colours.top);
  body.setColorAt(1.0, colours.bottom);
  painter.fillPath(facePath, body);

  // A soft dome of light in the middle of the rubber.
  QRadialGradient dome(face.center() - QPointF(0, face.height() * 0.12), face.width() * 0.62);
  QColor centre = colours.centre;
  centre.setAlpha(look == PadLook::muted ? 70 : 150);
  // Both stops have the same hue and differ only in alpha, so the dome fades into the body without
  // an edge.
  QColor clear = colours.centre;
  clear.setAlpha(0);
  dome.setColorAt(0.0, centre);
  dome.setColorAt(1.0, clear);
  painter.fillPath(facePath, dome);

  if (pressed) {
    DrawInnerShadow(painter, facePath, 3, QColor(90, 50, 0, 150));
  } else {
    // Rounded top edge catching the light, dark lower rim.
    QLinearGradient rim(face.topLeft(), face.bottomLeft());
    rim.setColorAt(0.0, QColor(255, 255, 255, look == PadLook::muted ? 70 : 200));
    rim.setColorAt(0.15, QColor(255, 255, 255, 0));
    rim.setColorAt(0.85, QColor(0, 0, 0, 0));
    rim.setColorAt(1.0, QColor(0, 0, 0, 90));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 1.2));
    // The inset is half the 1.2 pen width, so the stroke's outer side meets the edge of the face;
    // the corner radius drops from 7 to 6.4 to match.
    painter.drawPath(RoundedPath(face.adjusted(0.6, 0.6, -0.6, -0.6), 6.4));
  }
  painter.setPen(QPen(QColor(0, 0, 0, look == PadLook::muted ? 160 : 90), 0.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(facePath);

  // The letter, pressed into the rubber.
  const QFont font = CaptionFont(21);
  const QRectF letterBox = face.adjusted(0, 1, 0, 0);
  painter.setFont(font);
  // The highlight goes first and one unit lower, so the letter covers all but its lower edges.
  painter.setPen(colours.letterHighlight);
  painter.drawText(letterBox.translated(0, 1), Qt::AlignCenter, QString(letter));
  painter.setPen(colours.letter);
  painter.drawText(letterBox, Qt::AlignCenter, QString(letter));
  painter.restore();
}

}  // namespace tamboro::artwork
