/*
 * Draws a picture of the keyboard with its keys coloured by function, and a legend below that
 * explains the colours. KeyboardRows describes the keys in units of one key width,
 * PaintKeysDiagram turns those units into pixels, and DrawKey paints each cap. The Group value
 * ties the two halves together, because the legend swatches go through DrawKey too and so match
 * their keys. The key names in the legend are separate text, so moving a function to another key
 * means changing both KeyboardRows and the legend.
 */
#include "app/artwork/KeysDiagram.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <vector>

#include "app/artwork/Paint.h"

namespace tamboro::artwork {
namespace {

enum class Group { none, groove, kit, drum, modifier, effect, tap, quantize, tempo, bars, undo };

QColor ColourOf(Group group) {
  // There is no default case, so a compiler that checks enum switches can point out a new group
  // that has no colour. The none group leaves the switch and takes the light grey below.
  switch (group) {
    case Group::groove:
      return QColor(142, 107, 216);
    case Group::kit:
      return QColor(70, 178, 100);
    case Group::drum:
      return QColor(242, 138, 36);
    case Group::modifier:
      return QColor(250, 200, 150);
    case Group::effect:
      return QColor(226, 72, 72);
    case Group::tap:
      return QColor(40, 166, 184);
    case Group::quantize:
      return QColor(232, 190, 30);
    case Group::tempo:
      return QColor(60, 126, 224);
    case Group::bars:
      return QColor(210, 86, 168);
    case Group::undo:
      return QColor(96, 104, 120);
    case Group::none:
      break;
  }
  return QColor(236, 237, 240);
}

struct Key {
  qreal column;  // in key widths from the left of the row
  qreal width;   // in key widths
  // An empty label gives a blank key.
  QString label;
  Group group;
};

// One row of keys laid out from a string of single-character labels.
void AddRun(std::vector<Key>& row, qreal column, const QString& labels, Group group) {
  // Each character becomes a key one unit wide. QWE from column 1.5 lands on 1.5, 2.5 and 3.5, and
  // the next run starts at 4.5.
  for (int i = 0; i < labels.size(); ++i) row.push_back({column + i, 1, QString(labels[i]), group});
}

// Rows run from top to bottom, and each key's column must follow from the widths before it, as
// nothing checks for overlaps. The widest rows end at 14.25 units, the figure PaintKeysDiagram
// uses to centre the keyboard and size its case, so a longer row needs that figure changed as
// well.
std::vector<std::vector<Key>> KeyboardRows() {
  std::vector<std::vector<Key>> rows(6);
  rows[0].push_back({0, 1, QStringLiteral("Esc"), Group::quantize});
  for (int f = 1; f <= 12; ++f) {
    // The integer division adds a quarter-key gap after every fourth key. F4 sits at 4.5 and ends
    // at 5.5, while F5 starts at 1.5 + 4 + 0.25 = 5.75.
    const qreal column = 1.5 + (f - 1) + ((f - 1) / 4) * 0.25;
    rows[0].push_back(
        {column, 1, QStringLiteral("F%1").arg(f), f <= 10 ? Group::groove : Group::none});
  }
  AddRun(rows[1], 0, QStringLiteral("`"), Group::none);
  AddRun(rows[1], 1, QStringLiteral("1234567890"), Group::kit);
  AddRun(rows[1], 11, QStringLiteral("-="), Group::none);
  rows[1].push_back({13, 1.25, QStringLiteral("Back"), Group::undo});

  rows[2].push_back({0, 1.5, QStringLiteral("Tab"), Group::none});
  AddRun(rows[2], 1.5, QStringLiteral("QWE"), Group::drum);
  AddRun(rows[2], 4.5, QStringLiteral("RTYUIOP"), Group::none);
  AddRun(rows[2], 11.5, QStringLiteral("[]"), Group::bars);

  rows[3].push_back({0, 1.75, QStringLiteral("Caps"), Group::tap});
  AddRun(rows[3], 1.75, QStringLiteral("ASD"), Group::drum);
  AddRun(rows[3], 4.75, QStringLiteral("FGHJKL;'"), Group::none);
  rows[3].push_back({12.75, 1.5, QString(), Group::none});

  rows[4].push_back({0, 2.25, QStringLiteral("Shift"), Group::modifier});
  AddRun(rows[4], 2.25, QStringLiteral("ZXC"), Group::drum);
  AddRun(rows[4], 5.25, QStringLiteral("VBN"), Group::effect);
  AddRun(rows[4], 8.25, QStringLiteral("M"), Group::none);
  AddRun(rows[4], 9.25, QStringLiteral("<>"), Group::tempo);
  AddRun(rows[4], 11.25, QStringLiteral("/"), Group::none);
  rows[4].push_back({12.25, 2, QStringLiteral("Shift"), Group::modifier});

  rows[5].push_back({0, 1.5, QStringLiteral("Ctrl"), Group::modifier});
  rows[5].push_back({1.5, 1.25, QStringLiteral("Alt"), Group::none});
  // This blank key fills the row from 2.75 to 11.25, where the right-hand Alt begins.
  rows[5].push_back({2.75, 8.5, QString(), Group::none});
  rows[5].push_back({11.25, 1.25, QStringLiteral("Alt"), Group::none});
  rows[5].push_back({12.5, 1.75, QStringLiteral("Ctrl"), Group::modifier});
  return rows;
}

// Leaves its pen, brush and font set on the painter, so whatever is drawn next has to choose its
// own.
void DrawKey(QPainter& painter, const QRectF& box, const QString& label, Group group) {
  const QColor colour = ColourOf(group);
  const QPainterPath path = RoundedPath(box, 2.5);
  DrawSoftShadow(painter, path, 1.2, QPointF(0, 1), QColor(0, 0, 0, 90));
  QLinearGradient face(box.topLeft(), box.bottomLeft());
  face.setColorAt(0, colour.lighter(118));
  face.setColorAt(1, colour.darker(108));
  painter.fillPath(path, face);
  painter.setPen(QPen(colour.darker(150), 0.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  // Blank keys and the legend swatches end here, with the cap painted but no text.
  if (label.isEmpty()) return;
  // The none, modifier and quantize colours are light, so their labels need dark ink; the others
  // carry white.
  const bool dark = group != Group::none && group != Group::modifier && group != Group::quantize;
  painter.setPen(dark ? QColor(255, 255, 255) : QColor(50, 52, 58));
  painter.setFont(FitFont(CaptionFont(label.size() > 1 ? 6.5 : 8), label, box.width() - 1));
  painter.drawText(box, Qt::AlignCenter, label);
}

// One legend entry: a swatch, the keys in bold and what they do. Keys too long for their
// column push the meaning onto a line of its own under them. Returns the entry's height.
qreal DrawLegendEntry(QPainter& painter, qreal top, Group group, const QString& keys,
                      const QString& meaning) {
  // These columns are fixed and run to x = 254, so the diagram needs a rect at least that wide;
  // the legend does not shrink with it.
  constexpr qreal kLine = 14, kKeysLeft = 28, kMeaningLeft = 104;
  DrawKey(painter, QRectF(8, top + 1, 13, 13), QString(), group);
  const QFont bold = CaptionFont(10.5, true);
  painter.setFont(bold);
  painter.setPen(QColor(30, 32, 38));
  painter.drawText(QRectF(kKeysLeft, top, 226 - kKeysLeft, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                   keys);
  // The keys may take 70 pixels, from 28 to 98, before they would crowd the meaning at 104.
  const bool ownLine = kKeysLeft + QFontMetricsF(bold).horizontalAdvance(keys) > kMeaningLeft - 6;
  const QRectF meaningBox = ownLine ? QRectF(kKeysLeft, top + kLine, 254 - kKeysLeft, kLine)
                                    : QRectF(kMeaningLeft, top, 254 - kMeaningLeft, kLine);
  painter.setFont(FitFont(CaptionFont(10.5, false), meaning, meaningBox.width() - 4));
  painter.setPen(QColor(64, 68, 76));
  painter.drawText(meaningBox, Qt::AlignLeft | Qt::AlignVCenter, meaning);
  // The extra pixel separates entries, so an entry takes 15 or, with the meaning on its own line,
  // 29.
  return (ownLine ? 2 * kLine : kLine) + 1;
}

}  // namespace

void PaintKeysDiagram(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.translate(rect.topLeft());
  const QRectF area(0, 0, rect.width(), rect.height());
  painter.fillRect(area, Qt::white);

  DrawPrintedText(painter, QRectF(0, 2, area.width(), 18), Qt::AlignCenter,
                  QStringLiteral("TAMBORO KEYS"), CaptionFont(12, true, 2), QColor(40, 60, 110));

  // The keyboard sits on a light grey case.
  const qreal unit = 16.6;
  const qreal left = (area.width() - 14.25 * unit) / 2;
  const qreal top = 26;
  // The height is six rows, the 4-pixel gap under the function keys and a margin of 5 above and
  // below: 99.6 + 4 + 10 = 113.6. The case thus runs from 21 to 134.6, and the legend starts at
  // 143.6.
  const QRectF keyboardCase(left - 5, top - 5, 14.25 * unit + 10, 6 * unit + 4 + 10);
  painter.setPen(QPen(QColor(190, 194, 202), 1));
  painter.setBrush(QColor(214, 218, 226));
  painter.drawRoundedRect(keyboardCase, 6, 6);

  const auto rows = KeyboardRows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows after the first are pushed down by the gap, so row 1 starts at 26 + 16.6 + 4 = 46.6.
    const qreal y = top + r * unit + (r > 0 ? 4 : 0);
    for (const Key& key : rows[r]) {
      // Taking 0.8 off each side leaves 1.6 between neighbours and makes a one-unit key 15 x 15.
      const QRectF box(left + key.column * unit + 0.8, y + 0.8, key.width * unit - 1.6, unit - 1.6);
      DrawKey(painter, box, key.label, key.group);
    }
  }

  // Entries appear in this order. The modifier colour has no entry of its own; shift and ctrl are
  // explained in the meanings instead.
  const struct {
    Group group;
    const char* keys;
    const char* meaning;
  } legend[] = {{Group::groove, "F1 - F10", "change groove"},
                {Group::kit, "1 - 0", "change drum kit"},
                {Group::drum, "Q W E  A S D  Z X C", "drums (shift = mute, ctrl = flam)"},
                {Group::effect, "V B N", "realtime effects"},
                {Group::tap, "Caps Lock", "tap tempo"},
                {Group::quantize, "Esc", "change quantization"},
                {Group::tempo, "<  >", "tempo down / up"},
                {Group::bars, "[  ]", "bars down / up"},
                {Group::undo, "Backspace", "undo (shift = redo)"}};
  // From here y grows by the height each entry reports, so entries that wrap push the later ones
  // down.
  qreal y = keyboardCase.bottom() + 9;
  for (const auto& entry : legend)
    y += DrawLegendEntry(painter, y, entry.group, QString::fromLatin1(entry.keys),
                         QString::fromLatin1(entry.meaning));
  painter.restore();
}

}  // namespace tamboro::artwork
