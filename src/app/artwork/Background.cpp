/*
 * Paints the main panel back to front: metal, edge lines and screws, then the display glass with
 * its captions, the logo, the dark lamp, the pad field, the switches and the push buttons.
 * Positions come largely from the layout constants, while the look of each part is left to that
 * part's own painter. A socket is painted before the control that sits in it, so swapping such a
 * pair would bury the control.
 */
#include "app/artwork/Background.h"

#include "app/artwork/Controls.h"
#include "app/artwork/Display.h"
#include "app/artwork/Layout.h"
#include "app/artwork/Logo.h"
#include "app/artwork/Pads.h"
#include "app/artwork/Paint.h"
#include "app/artwork/Palette.h"
#include "app/artwork/Parts.h"

namespace tamboro::artwork {
namespace {

// A display panel reaches a few pixels beyond the labels it carries.
QRectF PanelAround(const QRect& first, const QRect& last) {
  // QRect::right() is left + width - 1, so the + 1 restores the true edge before 7 pixels are
  // added on either side. Labels spanning x 20 to 59 give a panel from 13 to 67, 54 wide. The top
  // comes from the first label alone and the height is fixed at 31.
  return QRectF(first.left() - 7, first.top() - 6, last.right() + 1 - first.left() + 14, 31);
}

void PrintCaptionUnder(QPainter& painter, const QRectF& above, const QString& caption) {
  const QRectF box(above.left() - 10, above.bottom() + 3, above.width() + 20, 10);
  DrawPrintedText(painter, box, Qt::AlignHCenter | Qt::AlignTop, caption, CaptionFont(9, true, 1.2),
                  kCaptionInk);
}

void PaintDisplays(QPainter& painter) {
  using namespace layout;
  const QRectF kit = PanelAround(kKitLabel, kKitLabel);
  const QRectF tempoAndBar = PanelAround(kTempoLabel, kBarLabel);
  const QRectF groove = PanelAround(kGrooveLabel, kGrooveLabel);
  for (const QRectF& panel : {kit, tempoAndBar, groove}) PaintDisplayPanel(painter, panel, 4);
  PrintCaptionUnder(painter, kit, QStringLiteral("kit"));
  // Tempo and bar share one glass, so each caption takes its horizontal place from its own label
  // and its vertical place from the shared panel.
  PrintCaptionUnder(
      painter,
      QRectF(kTempoLabel.left(), tempoAndBar.top(), kTempoLabel.width(), tempoAndBar.height()),
      QStringLiteral("bpm"));
  PrintCaptionUnder(
      painter, QRectF(kBarLabel.left(), tempoAndBar.top(), kBarLabel.width(), tempoAndBar.height()),
      QStringLiteral("bar"));
  PrintCaptionUnder(painter, groove, QStringLiteral("grv"));

  const QRectF quantize = QRectF(kQuantize).adjusted(-2, -2, 2, 2);
  PaintDisplayPanel(painter, quantize, 2);
  PrintCaptionUnder(painter, quantize.adjusted(0, 1, 0, 1), QStringLiteral("quantize"));
}

void PaintSwitchColumn(QPainter& painter) {
  using namespace layout;
  // A darker plate carries the three switches and their captions.
  const QRectF plate(kMetroSwitch.left() - 4, kMetroSwitch.top() - 4, 84,
                     kOverdriveSwitch.bottom() + 1 - kMetroSwitch.top() + 8);
  DrawRecess(painter, plate, 6, QColor(34, 36, 40, 235));
  for (const SwitchPart& part : kSwitchParts) {
    PaintSwitchSocket(painter, part.place);
    PaintSwitch(painter, part.place, SwitchLook::pressed);
    const QString caption = QString::fromLatin1(part.caption);
    const QRectF box = QRectF(part.captionPlace).adjusted(1, 0, 0, 0);
    DrawPrintedText(painter, box, Qt::AlignLeft | Qt::AlignVCenter, caption,
                    FitFont(CaptionFont(9, true, 0.2), caption, box.width()), kCaptionInk);
  }
}

}  // namespace

void PaintBackground(QPainter& painter) {
  using namespace layout;
  painter.save();
  const QRectF panel(kBackground);
  FillBrushedMetal(painter, panel, kMetal, 0x7a4b0u);
  // The panel's edge catches the light along the top.
  painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
  // The half-pixel offset centres the 1-pixel pen on one pixel row at ratio 1, so the line does
  // not straddle two.
  painter.drawLine(QPointF(0, 0.5), QPointF(400, 0.5));
  painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
  painter.drawLine(QPointF(0.5, 0), QPointF(0.5, 340));
  painter.drawLine(QPointF(399.5, 0), QPointF(399.5, 340));

  for (const QPointF& screw :
       {QPointF(14, 14), QPointF(386, 14), QPointF(14, 326), QPointF(386, 326)})
    DrawScrew(painter, screw, 4.2);

  PaintDisplays(painter);
  PaintLogo(painter, QRectF(150, 56, 168, 36), false);
  PaintLampSocket(painter, kLamp);
  // The invalid colour does no harm here, because PaintLamp reads its colour argument just for a
  // lit lamp.
  PaintLamp(painter, kLamp, QColor(), false);

  // The pads sit in one darker field.
  const QRectF field(PadPlace(1).left() - 7, PadPlace(1).top() - 7, 3 * 80 - 8 + 14, 250);
  DrawRecess(painter, field, 10, QColor(30, 32, 36, 230));
  // Pads count from 1 but their letters from 0, so pad 9 takes kPadLetters[8].
  for (int pad = 1; pad <= 9; ++pad) {
    PaintPadSocket(painter, PadPlace(pad));
    PaintPad(painter, PadPlace(pad), QChar::fromLatin1(kPadLetters[pad - 1]), PadLook::pressed);
  }

  PaintSwitchColumn(painter);
  for (const ButtonPart& part : kButtonParts) {
    PaintButtonSocket(painter, part.place);
    PaintButton(painter, part.place, QString::fromLatin1(part.caption), part.accent, true);
  }
  painter.restore();
}

}  // namespace tamboro::artwork
