/*
 * Paints the bar below the main panel and the effect buttons in it. PaintEffectBar lays down the
 * metal, the seam and the title, then gives each button its socket, its pressed look and a caption
 * to its right. PaintEffectButton can also be used alone for either look, since it refills the
 * socket floor before it draws. The socket shape, radius and floor colour are shared by both
 * button painters, so a change to them reaches both.
 */
#include "app/artwork/EffectBar.h"

#include <QLinearGradient>

#include "app/artwork/Layout.h"
#include "app/artwork/Paint.h"
#include "app/artwork/Palette.h"
#include "app/artwork/Parts.h"

namespace tamboro::artwork {

namespace {

QRectF SocketOf(const QRectF& place) { return place.adjusted(1, 1, -1, -1); }
constexpr qreal kSocketRadius = 8;
const QColor kSocketFloor(10, 10, 12);

}  // namespace

void PaintEffectButtonSocket(QPainter& painter, const QRectF& place) {
  DrawRecess(painter, SocketOf(place), kSocketRadius, kSocketFloor);
}

void PaintEffectButton(QPainter& painter, const QRectF& place, QChar letter, const QColor& accent,
                       bool pressed) {
  painter.save();
  const QRectF socket = SocketOf(place);
  // The clip holds the halo and the key's shadow inside the socket, so drawing a button leaves the
  // metal around it untouched.
  painter.setClipPath(RoundedPath(socket, kSocketRadius));
  DrawRecessFloor(painter, socket, kSocketRadius, kSocketFloor);

  // A ring of light round the key: dim at rest, bright while the effect runs.
  const QRectF ring = socket.adjusted(2, 2, -2, -2);
  QColor ringColour = accent;
  ringColour.setAlpha(pressed ? 255 : 110);
  // With no offset the shadow spreads evenly and acts as a halo; the sharp ring is then drawn over
  // it.
  if (pressed) DrawSoftShadow(painter, RoundedPath(ring, 6), 3, QPointF(), accent);
  painter.setPen(QPen(ringColour, 1.6));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(ring, 6, 6);

  // Both looks are 6 lower in height than the ring. Pressing shifts the key down by 1.2 and
  // narrows it by 0.8.
  const QRectF cap =
      pressed ? ring.adjusted(3, 3.8, -3, -2.2) : ring.adjusted(2.6, 2.6, -2.6, -3.4);
  const KeyCapLook look{.cornerRadius = 4.5,
                        .shadowBlur = 2,
                        .shadowOffset = QPointF(0, 1.5),
                        .shadow = QColor(0, 0, 0, 220),
                        .top = QColor(96, 99, 105),
                        .bottom = QColor(44, 46, 50),
                        .pressedTop = QColor(52, 54, 58),
                        .pressedBottom = QColor(30, 31, 34),
                        .pressedShadowDepth = 2.5,
                        .rimAlpha = 130,
                        .rimFade = 0.25};
  DrawKeyCap(painter, cap, look, pressed);

  DrawPrintedText(painter, cap, Qt::AlignCenter, QString(letter), CaptionFont(14),
                  pressed ? accent.lighter(150) : QColor(240, 242, 246));
  painter.restore();
}

void PaintEffectBar(QPainter& painter) {
  using namespace layout;
  painter.save();
  const QRectF bar(kEffectBar);
  FillBrushedMetal(painter, bar, kEffectMetal, 0x3f17du);
  // The seam between the bar and the panel above it.
  painter.setPen(QPen(QColor(0, 0, 0, 220), 1));
  // The dark line fills the bar's first pixel row and the light one the second, which reads as a
  // cut edge catching the light.
  painter.drawLine(QPointF(0, bar.top() + 0.5), QPointF(400, bar.top() + 0.5));
  painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
  painter.drawLine(QPointF(0, bar.top() + 1.5), QPointF(400, bar.top() + 1.5));

  // The width takes off the left margin of 10 and a gap of 8, so the title ends 8 pixels before
  // the stutter button.
  const QRectF title(10, kStutterButton.top(), kStutterButton.left() - 18, kStutterButton.height());
  const QString titleText = QStringLiteral("REALTIME FX");
  DrawPrintedText(painter, title, Qt::AlignLeft | Qt::AlignVCenter, titleText,
                  FitFont(CaptionFont(12, true, 1.0), titleText, title.width()),
                  QColor(140, 196, 255));

  for (const EffectPart& button : kEffectParts) {
    PaintEffectButtonSocket(painter, button.place);
    PaintEffectButton(painter, button.place, QChar::fromLatin1(button.letter), button.accent, true);
    // The caption starts 6 pixels right of its button and may take 56, so the layout has to leave
    // about 62 before the next button. The font is fitted to 52 to keep a little slack.
    const QRectF captionBox(button.place.right() + 6, button.place.top(), 56,
                            button.place.height());
    const QString caption = QString::fromLatin1(button.caption);
    DrawPrintedText(painter, captionBox, Qt::AlignLeft | Qt::AlignVCenter, caption,
                    FitFont(CaptionFont(9, true, 0.6), caption, captionBox.width() - 4),
                    kCaptionInk);
  }
  painter.restore();
}

}  // namespace tamboro::artwork
