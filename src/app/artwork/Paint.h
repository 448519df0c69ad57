#pragma once
// Drawing helpers shared by every picture: the printed-caption font, soft shadows, glows,
// bevelled recesses and the brushed-metal texture. All take logical (device-independent)
// coordinates; helpers that work on pixels read the painter's device pixel ratio themselves.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace tamboro::artwork {

// "Liberation Sans" at a pixel size; letterSpacing in pixels.
QFont CaptionFont(qreal pixelSize, bool bold = true, qreal letterSpacing = 0.0);

// The font, made smaller one pixel at a time until text fits into width.
QFont FitFont(QFont font, const QString& text, qreal width);

// A rounded rectangle path.
QPainterPath RoundedPath(const QRectF& rect, qreal radius);

// A blurred copy of the path's silhouette, drawn under whatever comes next.
void DrawSoftShadow(QPainter& painter, const QPainterPath& path, qreal blurRadius, QPointF offset,
                    const QColor& color);

// Darkens the inside of the path along its upper edge, as light falling into a recess.
void DrawInnerShadow(QPainter& painter, const QPainterPath& path, qreal depth, const QColor& color);

// A radial halo fading from color at the centre to transparent at radius.
void DrawGlow(QPainter& painter, QPointF centre, qreal radius, const QColor& color);

// A recess cut into a panel: its floor, shaded under the upper edge, and its rim (dark above,
// light below). A control drawn over a panel that already has its recess repaints the floor
// only, so the rim is never drawn twice.
void DrawRecess(QPainter& painter, const QRectF& rect, qreal radius, const QColor& floor);
void DrawRecessFloor(QPainter& painter, const QRectF& rect, qreal radius, const QColor& floor);

// How a raised key cap is shaded, at rest and pressed in.
struct KeyCapLook {
  qreal cornerRadius;
  qreal shadowBlur;
  QPointF shadowOffset;
  QColor shadow;
  QColor top, bottom;                // body gradient at rest
  QColor pressedTop, pressedBottom;  // body gradient pressed in
  qreal pressedShadowDepth;
  int rimAlpha;   // the light catching the upper edge at rest
  qreal rimFade;  // where, from top to bottom, that light has faded out
};

// A key cap: its drop shadow at rest, its body, the light on its rim (at rest) or the shadow
// of the recess falling into it (pressed), and a dark outline.
void DrawKeyCap(QPainter& painter, const QRectF& cap, const KeyCapLook& look, bool pressed);

// Text printed on the panel: a dark engraving shadow under light ink.
void DrawPrintedText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                     const QFont& font, const QColor& ink);

// Horizontal brushed-metal grain over the whole painter device, around the base colour.
// The grain is seeded, so every start draws the same panel.
void FillBrushedMetal(QPainter& painter, const QRectF& rect, const QColor& base, quint32 seed);

// A small cross-head screw.
void DrawScrew(QPainter& painter, QPointF centre, qreal radius);

}  // namespace tamboro::artwork
