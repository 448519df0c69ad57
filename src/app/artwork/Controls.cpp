/*
 * Draws the switches, push buttons and lamps, each split into a socket painter and a control
 * painter. Both halves derive their shape from the same helper for a given place, so a control
 * lands exactly in its socket. The control painters also refill the socket floor before drawing
 * the cap or lens, so a control covers whatever look was there before. Work inside the hole is
 * clipped to it, and the glow of a lit switch or lamp comes after the clip is lifted.
 */
#include "app/artwork/Controls.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>

#include "app/artwork/Paint.h"

namespace tamboro::artwork {
namespace {

QPainterPath Circle(QPointF centre, qreal radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

// Round controls: a polished ring of outer radius around a dark socket of inner radius.
struct Round {
  QPointF centre;
  qreal outer, inner;
};

// The outer radius is half the shorter side less 1.5, so a 24 x 24 place gives an outer radius of
// 10.5 and an inner one of 8.3. The shorter side has to exceed 7.4 for the hole to keep a positive
// radius.
Round SwitchGeometry(const QRectF& place) {
  const qreal outer = std::min(place.width(), place.height()) / 2.0 - 1.5;
  return {place.center(), outer, outer - 2.2};
}

// The ring is 1.6 wide against 2.2 for a switch, so the same 24 x 24 place leaves a hole of radius
// 8.9.
Round LampGeometry(const QRectF& place) {
  const qreal outer = std::min(place.width(), place.height()) / 2.0 - 1.5;
  return {place.center(), outer, outer - 1.6};
}

void DrawBezel(QPainter& painter, const Round& round) {
  painter.save();
  DrawSoftShadow(painter, Circle(round.centre, round.outer), 1.5, QPointF(0, 1.2),
                 QColor(0, 0, 0, 190));
  QLinearGradient chrome(round.centre - QPointF(0, round.outer),
                         round.centre + QPointF(0, round.outer));
  // The steep drop between 0.45 and 0.55 reads as a horizon mirrored in polished metal; evenly
  // spread stops would look matt.
  chrome.setColorAt(0.0, QColor(228, 231, 236));
  chrome.setColorAt(0.45, QColor(128, 132, 140));
  chrome.setColorAt(0.55, QColor(96, 100, 108));
  chrome.setColorAt(1.0, QColor(190, 194, 200));
  painter.setPen(QPen(QColor(16, 17, 20), 0.8));
  painter.setBrush(chrome);
  painter.drawEllipse(round.centre, round.outer, round.outer);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(12, 13, 15));
  // The dark disc covers the middle of the chrome one, and what stays visible around it is the
  // ring.
  painter.drawEllipse(round.centre, round.inner, round.inner);
  painter.restore();
}

// The highlight spans from 0.86 to 0.06 radii above the centre, so it stays inside the circle
// without a clip. It leaves its pen and brush set on the painter, so callers wrap it in save and
// restore.
void DrawSpecular(QPainter& painter, QPointF centre, qreal radius, int alpha) {
  const QRectF highlight(centre.x() - radius * 0.62, centre.y() - radius * 0.86, radius * 1.24,
                         radius * 0.8);
  QLinearGradient shine(highlight.topLeft(), highlight.bottomLeft());
  shine.setColorAt(0.0, QColor(255, 255, 255, alpha));
  shine.setColorAt(1.0, QColor(255, 255, 255, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shine);
  painter.drawEllipse(highlight);
}

QRectF ButtonSocketOf(const QRectF& place) { return place.adjusted(1, 1, -1, -1); }
constexpr qreal kButtonRadius = 7;
const QColor kButtonFloor(14, 15, 17);

}  // namespace

void PaintSwitchSocket(QPainter& painter, const QRectF& place) {
  DrawBezel(painter, SwitchGeometry(place));
}

void PaintSwitch(QPainter& painter, const QRectF& place, SwitchLook look) {
  painter.save();
  const Round round = SwitchGeometry(place);
  const bool pressed = look == SwitchLook::pressed;
  // A pressed cap is smaller and sits 0.6 lower. With an inner radius of 8.3 it shrinks to 6.7,
  // against 7.5 when raised, which shows more of the dark hole around it.
  const qreal cap = round.inner - (pressed ? 1.6 : 0.8);
  const QPointF capCentre = round.centre + QPointF(0, pressed ? 0.6 : 0.0);
  painter.setClipPath(Circle(round.centre, round.inner));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(12, 13, 15));
  painter.drawEllipse(round.centre, round.inner, round.inner);

  // The gradient's centre lies up and to the left of the cap's, so the light seems to fall from
  // there.
  QRadialGradient dome(capCentre - QPointF(cap * 0.3, cap * 0.4), cap * 1.5);
  if (look == SwitchLook::on) {
    dome.setColorAt(0.0, QColor(230, 246, 255));
    dome.setColorAt(0.35, QColor(90, 180, 255));
    dome.setColorAt(1.0, QColor(10, 70, 180));
  } else if (look == SwitchLook::off) {
    dome.setColorAt(0.0, QColor(196, 199, 204));
    dome.setColorAt(0.5, QColor(130, 133, 139));
    dome.setColorAt(1.0, QColor(62, 64, 69));
  } else {
    dome.setColorAt(0.0, QColor(92, 95, 100));
    dome.setColorAt(1.0, QColor(34, 35, 39));
  }
  painter.setBrush(dome);
  painter.drawEllipse(capCentre, cap, cap);
  if (pressed)
    DrawInnerShadow(painter, Circle(capCentre, cap), 2.5, QColor(0, 0, 0, 180));
  else
    DrawSpecular(painter, capCentre, cap, look == SwitchLook::on ? 200 : 150);
  // The glow reaches past the ring and would be cut off at the hole if the clip stayed on. This
  // also switches off a clip set by the caller, which the restore below brings back.
  painter.setClipping(false);
  // A lit switch tints its own ring.
  if (look == SwitchLook::on)
    DrawGlow(painter, round.centre, round.outer + 1, QColor(60, 150, 255, 110));
  painter.restore();
}

void PaintButtonSocket(QPainter& painter, const QRectF& place) {
  DrawRecess(painter, ButtonSocketOf(place), kButtonRadius, kButtonFloor);
}

void PaintButton(QPainter& painter, const QRectF& place, const QString& caption,
                 const QColor& accent, bool pressed) {
  painter.save();
  const QRectF socket = ButtonSocketOf(place);
  painter.setClipPath(RoundedPath(socket, kButtonRadius));
  DrawRecessFloor(painter, socket, kButtonRadius, kButtonFloor);

  // Both looks have the same cap height. Pressing moves the cap down by 1.5 and narrows it by 1 in
  // all.
  const QRectF cap =
      pressed ? socket.adjusted(3.5, 4.5, -3.5, -2.5) : socket.adjusted(3, 3, -3, -4);
  const KeyCapLook look{.cornerRadius = 5,
                        .shadowBlur = 2.5,
                        .shadowOffset = QPointF(0, 2),
                        .shadow = QColor(0, 0, 0, 210),
                        .top = QColor(92, 95, 101),
                        .bottom = QColor(46, 48, 52),
                        .pressedTop = QColor(58, 60, 65),
                        .pressedBottom = QColor(34, 35, 39),
                        .pressedShadowDepth = 3,
                        .rimAlpha = 120,
                        .rimFade = 0.2};
  DrawKeyCap(painter, cap, look, pressed);

  // A marker stripe under the caption; it lights while the button is held.
  const QRectF stripe(cap.center().x() - 13, cap.bottom() - 9, 26, 3);
  // The halo goes down before the stripe, so the stripe keeps its crisp edge on top of it.
  if (pressed) {
    QColor halo = accent;
    halo.setAlpha(120);
    DrawGlow(painter, stripe.center(), 15, halo);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(pressed ? accent.lighter(130) : accent.darker(150));
  painter.drawRoundedRect(stripe, 1.5, 1.5);

  // The box ends 12 above the cap's bottom, which leaves 3 pixels clear above the stripe.
  const QRectF captionBox(cap.left(), cap.top() + 4, cap.width(), cap.height() - 16);
  DrawPrintedText(painter, captionBox, Qt::AlignCenter, caption, CaptionFont(10.5, true, 0.8),
                  pressed ? QColor(200, 203, 208) : QColor(236, 238, 242));
  painter.restore();
}

void PaintLampSocket(QPainter& painter, const QRectF& place) {
  DrawBezel(painter, LampGeometry(place));
}

// The colour matters just when lit is true; a dark lamp may be given an invalid one.
void PaintLamp(QPainter& painter, const QRectF& place, const QColor& colour, bool lit) {
  painter.save();
  const Round round = LampGeometry(place);
  const qreal lens = round.inner - 0.6;
  painter.setClipPath(Circle(round.centre, round.inner));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(12, 13, 15));
  painter.drawEllipse(round.centre, round.inner, round.inner);
  QRadialGradient glass(round.centre, lens);
  if (lit) {
    glass.setColorAt(0.0, QColor(255, 255, 255));
    glass.setColorAt(0.35, colour.lighter(140));
    glass.setColorAt(1.0, colour.darker(130));
  } else {
    glass.setColorAt(0.0, QColor(58, 62, 70));
    glass.setColorAt(1.0, QColor(20, 22, 26));
  }
  painter.setBrush(glass);
  painter.drawEllipse(round.centre, lens, lens);
  painter.setClipping(false);
  if (lit) {
    // The light spills over the bezel.
    QColor halo = colour;
    halo.setAlpha(190);
    // The extent passed is half the shorter side of the place, since the outer radius was that
    // less 1.5.
    DrawGlow(painter, round.centre, round.outer + 1.5, halo);
  }
  // The highlight follows the glow, which would otherwise tint it.
  DrawSpecular(painter, round.centre, lens, lit ? 180 : 110);
  painter.restore();
}

}  // namespace tamboro::artwork
