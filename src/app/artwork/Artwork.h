#pragma once
// The pictures of every window, drawn in code at start-up. Each picture is named after the
// component that shows it ("background", "q_on", "blueled", "boss", ...) and has that
// component's size in device-independent pixels.

#include <QPixmap>
#include <QString>

namespace tamboro::artwork {

// The picture of the named component, rendered sharp for the given device pixel ratio.
// An unknown name gives a null pixmap.
QPixmap Picture(const QString& componentName, qreal devicePixelRatio = 1.0);

}  // namespace tamboro::artwork
