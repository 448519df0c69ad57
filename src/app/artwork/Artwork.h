#pragma once
// The pictures of every window, drawn in code at start-up. Each picture is named after the
// component that shows it ("background", "q_on", "blueled", "boss", ...) and has that
// component's size in device-independent pixels.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tamboro::artwork {

// The picture of the named component, rendered sharp for the given device pixel ratio.
// An unknown name, or a ratio outside (0, 8], gives a null pixmap.
QPixmap Picture(const QString& componentName, qreal devicePixelRatio = 1.0);

// The names of every picture Picture draws.
QStringList PictureNames();

// The colour of the text the display panels show (the labels over the blue panels).
QColor DisplayLabelColour();

}  // namespace tamboro::artwork
