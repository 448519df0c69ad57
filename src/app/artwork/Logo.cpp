/*
 * Turns the word into a vector path, measures it and scales it to fit what is left of the
 * rectangle above the underline and subtitle. Shadow, chrome fill, underline and optional subtitle
 * are then painted in that order. The underline takes its place and width from the scaled title,
 * and the title's width also limits the subtitle, so the parts stay aligned at whatever size the
 * logo is drawn.
 */
#include "app/artwork/Logo.h"

#include <QLinearGradient>
#include <QTransform>
#include <algorithm>

#include "app/artwork/Paint.h"

namespace tamboro::artwork {

void PaintLogo(QPainter& painter, const QRectF& rect, bool withSubtitle) {
  painter.save();
  // Size 48 and spacing 2 only fix the word's proportions, because the finished path is scaled to
  // the rectangle.
  QFont font = CaptionFont(48, true, 2);
  font.setItalic(true);
  QPainterPath word;
  word.addText(0, 0, font, QStringLiteral("TAMBORO"));
  const QRectF wordBox = word.boundingRect();

  const qreal subtitleHeight = withSubtitle ? rect.height() * 0.2 : 0.0;
  const qreal underline = rect.height() * 0.07;
  // The factor 2.2 reserves the underline plus the space round it. With a height of 100 and a
  // subtitle, 20 and 15.4 are taken off and the title gets 64.6.
  const QRectF titleArea(rect.left(), rect.top(), rect.width(),
                         rect.height() - subtitleHeight - underline * 2.2);
  const qreal scale =
      std::min(titleArea.width() / wordBox.width(), titleArea.height() / wordBox.height());
  // QTransform applies the last call to a point first: the word's centre goes to the origin, is
  // scaled there, then moves to the middle of the title area.
  QTransform place;
  place.translate(titleArea.center().x(), titleArea.center().y());
  place.scale(scale, scale);
  place.translate(-wordBox.center().x(), -wordBox.center().y());
  const QPainterPath title = place.map(word);
  const QRectF titleBox = title.boundingRect();

  DrawSoftShadow(painter, title, 2.0, QPointF(0, 1.6), QColor(0, 0, 0, 210));
  QLinearGradient chrome(titleBox.topLeft(), titleBox.bottomLeft());
  chrome.setColorAt(0.0, QColor(255, 255, 255));
  chrome.setColorAt(0.46, QColor(190, 198, 210));
  // The stops at 0.46 and 0.5 lie close together to make a sharp horizon across the letters.
  chrome.setColorAt(0.5, QColor(92, 102, 118));
  chrome.setColorAt(0.75, QColor(150, 160, 175));
  chrome.setColorAt(1.0, QColor(232, 238, 246));
  painter.setPen(QPen(QColor(14, 16, 22), std::max(0.6, scale * 0.9)));
  painter.setBrush(chrome);
  painter.drawPath(title);

  // A blue stroke under the name, bright in the middle.
  const QRectF stroke(titleBox.left() + titleBox.width() * 0.04,
                      titleBox.bottom() + underline * 0.6, titleBox.width() * 0.92, underline);
  QLinearGradient blue(stroke.topLeft(), stroke.topRight());
  blue.setColorAt(0.0, QColor(40, 120, 255, 0));
  blue.setColorAt(0.5, QColor(110, 190, 255, 255));
  blue.setColorAt(1.0, QColor(40, 120, 255, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(blue);
  painter.drawRoundedRect(stroke, underline / 2, underline / 2);

  if (withSubtitle) {
    const QRectF subtitle(rect.left(), rect.bottom() - subtitleHeight, rect.width(),
                          subtitleHeight);
    const QString text = QStringLiteral("KEYBOARD DRUM MACHINE");
    DrawPrintedText(painter, subtitle, Qt::AlignCenter, text,
                    FitFont(CaptionFont(subtitleHeight * 0.7, true, subtitleHeight * 0.25), text,
                            titleBox.width()),
                    QColor(140, 196, 255));
  }
  painter.restore();
}

}  // namespace tamboro::artwork
