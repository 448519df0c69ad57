#pragma once
// The right-hand controls of the main window: the round switches, the three push buttons
// and the beat lamps. Each has a socket, cut into the panel by the background, and a
// control drawn into that socket in the look it needs.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace tamboro::artwork {

// on: lit blue; off: grey; pressed: pushed into its socket (seen while the picture is hidden).
enum class SwitchLook { on, off, pressed };

void PaintSwitchSocket(QPainter& painter, const QRectF& place);
void PaintSwitch(QPainter& painter, const QRectF& place, SwitchLook look);

// A rubber push button with its caption and a coloured marker stripe.
void PaintButtonSocket(QPainter& painter, const QRectF& place);
void PaintButton(QPainter& painter, const QRectF& place, const QString& caption,
                 const QColor& accent, bool pressed);

// A round lamp behind a glass lens, lit in colour or dark.
void PaintLampSocket(QPainter& painter, const QRectF& place);
void PaintLamp(QPainter& painter, const QRectF& place, const QColor& colour, bool lit);

}  // namespace tamboro::artwork
