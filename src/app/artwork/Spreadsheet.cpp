/*
 * Paints a still picture of a spreadsheet window with plain QPainter calls; it keeps no state
 * between calls and takes no input. PaintSpreadsheet moves the origin to the corner of the target
 * and then paints from top to bottom: toolbars, formula bar, sheet, tabs and status bar. The bars
 * have fixed heights and the sheet takes what is left between them. The helpers share only the
 * painter, each setting the pens, brushes and fonts it needs, so they depend on the order of calls
 * for overlaps and for the antialiasing setting.
 */
#include "app/artwork/Spreadsheet.h"

#include <QLinearGradient>
#include <QPolygonF>

#include "app/artwork/Paint.h"

namespace tamboro::artwork {
namespace {

const QColor kFace(236, 233, 216);
const QColor kFaceDark(172, 168, 153);
const QColor kGridLine(208, 215, 229);
const QColor kHeaderLine(158, 182, 206);
const QColor kInk(0, 0, 0);

// The vertical layout in pixels, counted from the top of the picture. Two toolbars of 25 put the
// formula bar at 50, and its 22 pixels end at 72.
constexpr qreal kToolbarHeight = 25;
constexpr qreal kFormulaTop = 2 * kToolbarHeight;
constexpr qreal kFormulaHeight = 22;
// The extra pixel leaves row 72 free for the line that DrawFormulaBar draws below its bar, so the
// column headers start at 73.
constexpr qreal kHeaderTop = kFormulaTop + kFormulaHeight + 1;
constexpr qreal kHeaderHeight = 17;
constexpr qreal kRowHeight = 17;
// The row headers, the columns and the scroll bar share the width: cells run from 26 to 16 short
// of the right edge.
constexpr qreal kRowHeaderWidth = 26;
constexpr qreal kColumnWidth = 64;
constexpr qreal kScrollWidth = 16;
constexpr qreal kStatusHeight = 20;
constexpr qreal kTabsHeight = 18;

// Fills a bar with a vertical gradient, a white top edge and a dark bottom edge. It serves both
// the toolbars and the status bar.
void FillBar(QPainter& painter, const QRectF& bar) {
  QLinearGradient face(bar.topLeft(), bar.bottomLeft());
  face.setColorAt(0.0, QColor(250, 249, 244));
  face.setColorAt(1.0, QColor(222, 219, 202));
  painter.fillRect(bar, face);
  painter.setPen(QColor(255, 255, 255));
  // The half pixel puts the line in the middle of a pixel row, so it stays one pixel thick and
  // sharp when antialiasing is on, as it is for the status bar.
  painter.drawLine(QPointF(bar.left(), bar.top() + 0.5), QPointF(bar.right(), bar.top() + 0.5));
  painter.setPen(kFaceDark);
  painter.drawLine(QPointF(bar.left(), bar.bottom() - 0.5),
                   QPointF(bar.right(), bar.bottom() - 0.5));
}

// The small pictures of the toolbar buttons, each in a 16 x 16 square.
enum class Icon {
  page,
  folder,
  disk,
  printer,
  preview,
  check,
  scissors,
  copy,
  paste,
  undo,
  sum,
  sort,
  chart,
  bold,
  italic,
  underline,
  alignLeft,
  alignCentre,
  alignRight,
  currency,
  percent
};

// Draws one icon with its top left corner at `at`. The coordinates below are relative to that
// corner, and save and restore keep the shift, pen, brush and font from reaching the caller.
void DrawIcon(QPainter& painter, QPointF at, Icon icon) {
  painter.save();
  painter.translate(at);
  const QPen outline(QColor(70, 70, 80), 1);
  // Sets both pen and brush, so a case that draws something else after a page must choose its own
  // brush again.
  auto page = [&](QRectF r) {
    painter.setPen(outline);
    painter.setBrush(Qt::white);
    painter.drawRect(r);
  };
  // Centres the string in the whole 16 x 16 square, so letters need no position of their own.
  auto text = [&](const QString& s, const QFont& font, const QColor& colour) {
    painter.setPen(colour);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, s);
  };
  switch (icon) {
    case Icon::page:
      page(QRectF(3.5, 1.5, 9, 13));
      break;
    case Icon::folder:
      painter.setPen(QColor(150, 110, 20));
      painter.setBrush(QColor(250, 210, 90));
      painter.drawRect(QRectF(1.5, 4.5, 13, 9));
      painter.drawRect(QRectF(1.5, 2.5, 5, 2));
      break;
    case Icon::disk:
      painter.setPen(QColor(30, 50, 120));
      painter.setBrush(QColor(70, 100, 200));
      painter.drawRect(QRectF(2.5, 2.5, 11, 11));
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(4.5, 2.5, 7, 4));
      painter.setBrush(QColor(180, 190, 210));
      painter.drawRect(QRectF(5.5, 9.5, 5, 4));
      break;
    case Icon::printer:
      // The order makes the overlaps: the body covers the lower end of the first sheet, and the
      // second sheet is laid over the body as the printed page.
      page(QRectF(4.5, 1.5, 7, 5));
      painter.setBrush(QColor(190, 190, 196));
      painter.drawRect(QRectF(1.5, 6.5, 13, 6));
      page(QRectF(4.5, 10.5, 7, 4));
      break;
    case Icon::preview:
      page(QRectF(2.5, 1.5, 9, 13));
      painter.setBrush(QColor(200, 230, 255));
      painter.drawEllipse(QPointF(9.5, 8.5), 3.2, 3.2);
      // The handle of the magnifying glass takes a thicker pen than its rim, which still has the
      // outline pen left by page().
      painter.setPen(QPen(QColor(70, 70, 80), 2));
      painter.drawLine(QPointF(11.8, 10.8), QPointF(14.5, 13.5));
      break;
    case Icon::check:
      text(QStringLiteral("ABC"), CaptionFont(6), QColor(30, 30, 120));
      painter.setPen(QPen(QColor(20, 140, 20), 1.6));
      painter.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(8, 15), QPointF(14, 9)}));
      break;
    case Icon::scissors:
      painter.setPen(QPen(QColor(60, 60, 70), 1.2));
      painter.drawLine(QPointF(4, 2), QPointF(11, 11));
      painter.drawLine(QPointF(12, 2), QPointF(5, 11));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QPointF(4.5, 12.5), 2.2, 2.2);
      painter.drawEllipse(QPointF(11.5, 12.5), 2.2, 2.2);
      break;
    case Icon::copy:
      page(QRectF(1.5, 1.5, 8, 10));
      // The second page is filled white and so hides the part of the first one that it overlaps.
      page(QRectF(6.5, 4.5, 8, 10));
      break;
    case Icon::paste:
      painter.setPen(QColor(110, 80, 30));
      painter.setBrush(QColor(200, 150, 80));
      painter.drawRect(QRectF(2.5, 2.5, 10, 12));
      page(QRectF(6.5, 6.5, 8, 8));
      break;
    case Icon::undo: {
      painter.setPen(QPen(QColor(30, 60, 160), 1.6));
      painter.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This arc
      // starts at 200 degrees, low on the left, and the negative span takes it 250 degrees
      // clockwise over the top to the lower right.
      painter.drawArc(QRectF(3, 4, 10, 9), 200 * 16, -250 * 16);
      painter.setBrush(QColor(30, 60, 160));
      painter.setPen(Qt::NoPen);
      // The arrowhead points down at (3.5, 11), close to the start of the arc at about (3.3, 10).
      painter.drawPolygon(QPolygonF({QPointF(1, 7), QPointF(6, 7), QPointF(3.5, 11)}));
      break;
    }
    case Icon::sum:
      text(QString(QChar(0x03A3)), CaptionFont(13), QColor(20, 20, 30));
      break;
    case Icon::sort:
      text(QStringLiteral("AZ"), CaptionFont(7), QColor(20, 20, 120));
      break;
    case Icon::chart:
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(60, 90, 200));
      // The three columns have different tops but share the base line y = 14: 8 + 6, 4 + 10 and 6
      // + 8.
      painter.drawRect(QRectF(2, 8, 3, 6));
      painter.setBrush(QColor(200, 60, 60));
      painter.drawRect(QRectF(6, 4, 3, 10));
      painter.setBrush(QColor(240, 200, 40));
      painter.drawRect(QRectF(10, 6, 3, 8));
      break;
    case Icon::bold:
      text(QStringLiteral("B"), CaptionFont(12), kInk);
      break;
    case Icon::italic: {
      QFont font = CaptionFont(12, false);
      font.setItalic(true);
      text(QStringLiteral("I"), font, kInk);
      break;
    }
    case Icon::underline: {
      QFont font = CaptionFont(12, false);
      font.setUnderline(true);
      text(QStringLiteral("U"), font, kInk);
      break;
    }
    case Icon::alignLeft:
    case Icon::alignCentre:
    case Icon::alignRight:
      painter.setPen(QPen(QColor(40, 40, 50), 1));
      // Five lines of text, two pixels apart, alternately 12 and 8 long. A short line starts at 2
      // when aligned left, at 14 - 8 = 6 when aligned right and at 8 - 4 = 4 when centred; a long
      // one starts at 2 in all three.
      for (int i = 0; i < 5; ++i) {
        const qreal length = i % 2 ? 8 : 12;
        const qreal left = icon == Icon::alignLeft    ? 2
                           : icon == Icon::alignRight ? 14 - length
                                                      : 8 - length / 2;
        painter.drawLine(QPointF(left, 3.5 + 2 * i), QPointF(left + length, 3.5 + 2 * i));
      }
      break;
    case Icon::currency:
      text(QStringLiteral("$"), CaptionFont(11), QColor(20, 100, 20));
      break;
    case Icon::percent:
      text(QStringLiteral("%"), CaptionFont(11), kInk);
      break;
  }
  painter.restore();
}

// Draws a closed combo box with its drop-down button. The formula bar uses it for the cell name as
// well.
void DrawCombo(QPainter& painter, const QRectF& box, const QString& text) {
  painter.setPen(QColor(127, 157, 185));
  painter.setBrush(Qt::white);
  // Insetting by half a pixel keeps the one-pixel border inside the box.
  painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
  // The button is 12 wide and ends one pixel before the right edge, which leaves the border
  // visible around it.
  const QRectF arrow(box.right() - 13, box.top() + 1, 12, box.height() - 2);
  QLinearGradient face(arrow.topLeft(), arrow.bottomLeft());
  face.setColorAt(0, QColor(225, 234, 254));
  face.setColorAt(1, QColor(175, 196, 240));
  painter.fillRect(arrow, face);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(77, 97, 133));
  const QPointF c = arrow.center();
  painter.drawPolygon(
      QPolygonF({c + QPointF(-3, -1.5), c + QPointF(3, -1.5), c + QPointF(0, 1.5)}));
  painter.setPen(kInk);
  painter.setFont(CaptionFont(11, false));
  // The right margin of 14 keeps the text area clear of the button, which starts 13 pixels from
  // the edge.
  painter.drawText(box.adjusted(3, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Paints both toolbars. Positions are fixed from the left edge; `width` only stretches the
// backgrounds.
void DrawToolbars(QPainter& painter, qreal width) {
  const QRectF standard(0, 0, width, kToolbarHeight);
  const QRectF formatting(0, kToolbarHeight, width, kToolbarHeight);
  FillBar(painter, standard);
  FillBar(painter, formatting);

  auto grip = [&](const QRectF& bar) {
    painter.setPen(Qt::NoPen);
    // For a bar 25 high this gives six dots, at 5, 8, 11, 14, 17 and 20 below its top. The white
    // square goes first, one pixel down and right, so the dark one covers most of it and leaves a
    // highlight.
    for (qreal y = bar.top() + 5; y < bar.bottom() - 4; y += 3) {
      painter.setBrush(QColor(255, 255, 255));
      painter.drawRect(QRectF(4, y + 1, 2, 2));
      painter.setBrush(QColor(150, 146, 130));
      painter.drawRect(QRectF(3, y, 2, 2));
    }
  };
  // A dark line with a white one right beside it looks like a groove cut into the bar.
  auto separator = [&](qreal x, const QRectF& bar) {
    painter.setPen(QColor(172, 168, 153));
    painter.drawLine(QPointF(x + 0.5, bar.top() + 4), QPointF(x + 0.5, bar.bottom() - 4));
    painter.setPen(Qt::white);
    painter.drawLine(QPointF(x + 1.5, bar.top() + 4), QPointF(x + 1.5, bar.bottom() - 4));
  };

  grip(standard);
  // x is the left edge of the next button. Each button takes 23 pixels, with its icon 3 pixels in
  // and 4.5 down, which centres 16 pixels in a bar of 25.
  qreal x = 10;
  // The rows of the array must be equally long, so groups of three repeat their last icon as
  // filler.
  const Icon groups[][4] = {{Icon::page, Icon::folder, Icon::disk, Icon::disk},
                            {Icon::printer, Icon::preview, Icon::check, Icon::check},
                            {Icon::scissors, Icon::copy, Icon::paste, Icon::paste},
                            {Icon::undo, Icon::sum, Icon::sort, Icon::chart}};
  // How many icons of each row are drawn; a change to a group above must be matched here, or the
  // filler shows up as a button.
  const int counts[] = {3, 3, 3, 4};
  for (int g = 0; g < 4; ++g) {
    for (int i = 0; i < counts[g]; ++i) {
      DrawIcon(painter, QPointF(x + 3, standard.top() + 4.5), groups[g][i]);
      x += 23;
    }
    separator(x + 1, standard);
    // A group of three moves x by 3 * 23 + 6 = 75, so the groups start at 10, 85, 160 and 235. The
    // last one has four icons and ends at 333, and the zoom box follows at 335.
    x += 6;
  }
  DrawCombo(painter, QRectF(x + 2, standard.top() + 3, 50, 19), QStringLiteral("100%"));

  grip(formatting);
  DrawCombo(painter, QRectF(11, formatting.top() + 3, 104, 19), QStringLiteral("Arial"));
  DrawCombo(painter, QRectF(118, formatting.top() + 3, 38, 19), QStringLiteral("10"));
  // The second box ends at 118 + 38 = 156, so the separator at 160 clears it.
  x = 160;
  separator(x, formatting);
  x += 4;
  const Icon format[] = {Icon::bold,        Icon::italic,     Icon::underline, Icon::alignLeft,
                         Icon::alignCentre, Icon::alignRight, Icon::currency,  Icon::percent};
  for (int i = 0; i < 8; ++i) {
    DrawIcon(painter, QPointF(x + 3, formatting.top() + 4.5), format[i]);
    x += 23;
    // Separators follow the third and the sixth button, which splits the row into text style,
    // alignment and number format. Reordering `format` means moving these indexes too.
    if (i == 2 || i == 5) {
      separator(x + 1, formatting);
      x += 5;
    }
  }
}

// Paints the name box, the fx label and the empty input field, then the line that parts them from
// the sheet.
void DrawFormulaBar(QPainter& painter, qreal width) {
  const QRectF bar(0, kFormulaTop, width, kFormulaHeight);
  painter.fillRect(bar, kFace);
  DrawCombo(painter, QRectF(2, bar.top() + 2, 70, 18), QStringLiteral("A1"));
  QFont fx = CaptionFont(11, false);
  fx.setItalic(true);
  painter.setFont(fx);
  painter.setPen(QColor(60, 60, 60));
  painter.drawText(QRectF(78, bar.top(), 22, bar.height()), Qt::AlignCenter, QStringLiteral("fx"));
  painter.setPen(QColor(127, 157, 185));
  painter.setBrush(Qt::white);
  // The field starts at 102.5 and is width - 105 wide, so it ends 2.5 pixels before the right edge
  // at any width.
  painter.drawRect(QRectF(102.5, bar.top() + 2.5, width - 105, 17));
  painter.setPen(kFaceDark);
  // This line lies just below the bar, in the pixel row that kHeaderTop leaves free.
  painter.drawLine(QPointF(0, bar.bottom() + 0.5), QPointF(width, bar.bottom() + 0.5));
}

// Draws a column or row header; `selected` gives it the orange face that marks the active cell's
// column and row.
void DrawHeaderCell(QPainter& painter, const QRectF& cell, const QString& text, bool selected) {
  QLinearGradient face(cell.topLeft(), cell.bottomLeft());
  if (selected) {
    face.setColorAt(0, QColor(255, 226, 156));
    face.setColorAt(1, QColor(255, 192, 96));
  } else {
    face.setColorAt(0, QColor(252, 252, 250));
    face.setColorAt(1, QColor(228, 226, 214));
  }
  painter.fillRect(cell, face);
  painter.setPen(kHeaderLine);
  // Only the right and bottom edges are drawn. The left and top ones come from the neighbouring
  // cells, so no border is doubled.
  painter.drawLine(QPointF(cell.right() - 0.5, cell.top()),
                   QPointF(cell.right() - 0.5, cell.bottom()));
  painter.drawLine(QPointF(cell.left(), cell.bottom() - 0.5),
                   QPointF(cell.right(), cell.bottom() - 0.5));
  painter.setPen(kInk);
  painter.setFont(CaptionFont(11, false));
  painter.drawText(cell, Qt::AlignCenter, text);
}

// Paints the cell area from back to front: grid lines, headers, active cell, scroll bar. Later
// parts cover the edges of earlier ones, so the order matters.
void DrawSheet(QPainter& painter, const QRectF& sheet) {
  painter.fillRect(sheet, Qt::white);
  const qreal cellsLeft = sheet.left() + kRowHeaderWidth;
  const qreal cellsTop = sheet.top() + kHeaderHeight;
  const qreal cellsRight = sheet.right() - kScrollWidth;

  painter.setPen(kGridLine);
  // Lines sit on the last pixel of a cell, where DrawHeaderCell puts its edge. Column A spans 26
  // to 90 when the sheet starts at 0, and both lines are at 89.5.
  for (qreal x = cellsLeft + kColumnWidth; x < cellsRight; x += kColumnWidth)
    painter.drawLine(QPointF(x - 0.5, cellsTop), QPointF(x - 0.5, sheet.bottom()));
  for (qreal y = cellsTop + kRowHeight; y < sheet.bottom(); y += kRowHeight)
    painter.drawLine(QPointF(cellsLeft, y - 0.5), QPointF(cellsRight, y - 0.5));

  DrawHeaderCell(painter, QRectF(sheet.left(), sheet.top(), kRowHeaderWidth, kHeaderHeight),
                 QString(), false);
  int column = 0;
  for (qreal x = cellsLeft; x < cellsRight; x += kColumnWidth, ++column) {
    // The last column is cut off at the scroll bar. With a sheet 640 wide the cells end at 624,
    // and the tenth column, starting at 602, gets 22 pixels instead of 64.
    const QRectF cell(x, sheet.top(), std::min(kColumnWidth, cellsRight - x), kHeaderHeight);
    DrawHeaderCell(painter, cell, QString(QChar('A' + column)), column == 0);
  }
  int row = 1;
  for (qreal y = cellsTop; y < sheet.bottom(); y += kRowHeight, ++row) {
    // The bottom row is cut in the same way, so its number is centred in the part that remains.
    const QRectF cell(sheet.left(), y, kRowHeaderWidth, std::min(kRowHeight, sheet.bottom() - y));
    DrawHeaderCell(painter, cell, QString::number(row), row == 1);
  }

  // The active cell, with its fill handle.
  const QRectF active(cellsLeft - 1, cellsTop - 1, kColumnWidth + 1, kRowHeight + 1);
  painter.setPen(QPen(kInk, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(active.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(kInk);
  // The 5 x 5 handle is centred on the lower right corner of the frame, and its white outline sets
  // it off from the black border.
  painter.drawRect(QRectF(active.right() - 3, active.bottom() - 3, 5, 5));

  // The vertical scroll bar.
  const QRectF scroll(cellsRight, sheet.top(), kScrollWidth, sheet.height());
  painter.fillRect(scroll, QColor(244, 243, 238));
  auto arrowButton = [&](const QRectF& r, bool up) {
    QLinearGradient face(r.topLeft(), r.topRight());
    face.setColorAt(0, QColor(225, 234, 254));
    face.setColorAt(1, QColor(186, 206, 246));
    painter.setPen(QColor(160, 180, 220));
    painter.setBrush(face);
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(77, 97, 133));
    const QPointF c = r.center();
    // y grows downwards, so with d = 1 the base lies 1.5 below the centre and the tip 2 above it;
    // d = -1 turns the triangle over.
    const qreal d = up ? 1 : -1;
    painter.drawPolygon(
        QPolygonF({c + QPointF(-3.5, 1.5 * d), c + QPointF(3.5, 1.5 * d), c + QPointF(0, -2 * d)}));
  };
  arrowButton(QRectF(scroll.left(), scroll.top(), kScrollWidth, kScrollWidth), true);
  arrowButton(QRectF(scroll.left(), scroll.bottom() - kScrollWidth, kScrollWidth, kScrollWidth),
              false);
  QLinearGradient thumb(scroll.topLeft(), scroll.topRight());
  thumb.setColorAt(0, QColor(202, 218, 252));
  thumb.setColorAt(1, QColor(170, 194, 242));
  painter.setPen(QColor(150, 172, 222));
  painter.setBrush(thumb);
  // The thumb sits directly under the upper button with a fixed height of 40, which shows the
  // sheet scrolled to its top.
  painter.drawRoundedRect(
      QRectF(scroll.left() + 0.5, scroll.top() + kScrollWidth + 0.5, kScrollWidth - 1, 40), 2, 2);
}

// Paints the row below the sheet: four arrows, three sheet tabs and the horizontal scroll bar.
void DrawTabs(QPainter& painter, const QRectF& bar) {
  painter.fillRect(bar, kFace);
  painter.setPen(kFaceDark);
  painter.drawLine(QPointF(bar.left(), bar.top() + 0.5), QPointF(bar.right(), bar.top() + 0.5));
  // Tab scrolling buttons.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(120, 120, 120));
  for (int i = 0; i < 4; ++i) {
    const QPointF c(8 + 13 * i, bar.center().y());
    // The arrows are centred at 8, 21, 34 and 47. The first two point left and the other two,
    // mirrored by d = -1, point right.
    const qreal d = i < 2 ? 1 : -1;
    painter.drawPolygon(
        QPolygonF({c + QPointF(3 * d, -3.5), c + QPointF(3 * d, 3.5), c + QPointF(-3 * d, 0)}));
  }
  qreal x = 56;
  for (int tab = 1; tab <= 3; ++tab) {
    const bool active = tab == 1;
    const qreal w = 50;
    // A tab is widest at the top, where it hangs from the sheet: 56 pixels there and 44 at the
    // bottom.
    const QPolygonF shape({QPointF(x, bar.top()), QPointF(x + 6, bar.bottom() - 1),
                           QPointF(x + w, bar.bottom() - 1), QPointF(x + w + 6, bar.top())});
    painter.setPen(QColor(100, 100, 100));
    painter.setBrush(active ? QColor(255, 255, 255) : QColor(236, 233, 216));
    painter.drawPolygon(shape);
    QFont font = CaptionFont(11, active);
    painter.setFont(font);
    painter.setPen(kInk);
    // The text area is centred at x + 28, the middle of the slanted shape.
    painter.drawText(QRectF(x + 3, bar.top(), w, bar.height()), Qt::AlignCenter,
                     QStringLiteral("Sheet%1").arg(tab));
    // Tabs start at 56, 108 and 160. The step of 52 is less than the top width of 56, so each new
    // tab covers 4 pixels of the slope before it.
    x += w + 2;
  }
  // The horizontal scroll bar beside the tabs.
  const QRectF scroll(x + 22, bar.top() + 1, bar.right() - x - 22 - kScrollWidth, bar.height() - 2);
  painter.setPen(QColor(190, 190, 190));
  painter.setBrush(QColor(244, 243, 238));
  painter.drawRect(scroll.adjusted(0.5, 0.5, -0.5, -0.5));
  QLinearGradient thumb(scroll.topLeft(), scroll.bottomLeft());
  thumb.setColorAt(0, QColor(202, 218, 252));
  thumb.setColorAt(1, QColor(170, 194, 242));
  painter.setPen(QColor(150, 172, 222));
  painter.setBrush(thumb);
  // The 18 pixels on the left keep the thumb off the end of the bar, where an arrow button would
  // sit.
  painter.drawRoundedRect(QRectF(scroll.left() + 18, scroll.top() + 1, 60, scroll.height() - 2), 2,
                          2);
}

// Paints the bottom bar with its message on the left and two indicator boxes on the right.
void DrawStatusBar(QPainter& painter, const QRectF& bar) {
  FillBar(painter, bar);
  painter.setPen(kInk);
  painter.setFont(CaptionFont(11, false));
  painter.drawText(bar.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Ready"));
  painter.setPen(kFaceDark);
  painter.setBrush(Qt::NoBrush);
  // The boxes are 60 apart and 56 wide, which leaves a gap of 4. The right one is drawn around the
  // place where NUM goes below.
  for (qreal x : {bar.right() - 60, bar.right() - 120})
    painter.drawRect(QRectF(x + 0.5, bar.top() + 3.5, 56, bar.height() - 7));
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(QRectF(bar.right() - 60, bar.top(), 56, bar.height()), Qt::AlignCenter,
                   QStringLiteral("NUM"));
}

}  // namespace

// Paints the whole picture into `rect`. The outer save and restore undo the shift, the render hint
// and whatever pen, brush and font the helpers leave behind.
void PaintSpreadsheet(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.translate(rect.topLeft());
  const qreal width = rect.width();
  // The toolbars and the formula bar are painted without antialiasing; the hint is switched on
  // again before the sheet.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRectF(0, 0, width, rect.height()), kFace);
  DrawToolbars(painter, width);
  DrawFormulaBar(painter, width);
  // Measured up from the bottom edge. At a height of 600 the tabs start at 562 and the sheet gets
  // 562 - 73 = 489 pixels, which is the header and 28 rows, the last of them 13 high.
  const qreal tabsTop = rect.height() - kStatusHeight - kTabsHeight;
  painter.setRenderHint(QPainter::Antialiasing, true);
  DrawSheet(painter, QRectF(0, kHeaderTop, width, tabsTop - kHeaderTop));
  DrawTabs(painter, QRectF(0, tabsTop, width, kTabsHeight));
  DrawStatusBar(painter, QRectF(0, rect.height() - kStatusHeight, width, kStatusHeight));
  painter.restore();
}

}  // namespace tamboro::artwork
