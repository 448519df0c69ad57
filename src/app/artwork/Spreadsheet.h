#pragma once
// The boss picture: an empty spreadsheet program filling the main window's client area, with
// toolbars, formula bar, column letters, row numbers, sheet tabs and status bar.

#include <QPainter>
#include <QRectF>

namespace tamboro::artwork {

void PaintSpreadsheet(QPainter& painter, const QRectF& rect);

}  // namespace tamboro::artwork
