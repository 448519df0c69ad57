/*
 * Shadows take one route here: a path is filled into an 8-bit coverage layer, the layer is
 * blurred, tinted with a single colour and drawn back at its logical position. Layers are sized in
 * device pixels but carry the painter's pixel ratio, so drawing into them still uses logical
 * units, while the blur, which walks raw pixels, needs its radius multiplied by that ratio. The
 * recess, screw and key cap helpers build on these shadows; the metal plate makes its own pixel
 * layer. Order matters throughout, since each step paints over the last.
 */
#include "app/artwork/Paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tamboro::artwork {
namespace {

// The painter must be active on a device, as device() is null otherwise.
qreal RatioOf(const QPainter& painter) { return painter.device()->devicePixelRatioF(); }

// A transparent image covering box (logical units) at the painter's pixel ratio.
QImage LayerFor(const QPainter& painter, const QRectF& box,
                QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
  const qreal dpr = RatioOf(painter);
  // Sizes round up so that no edge is cut off: a width of 10.2 at ratio 2 needs 21 pixels. The
  // minimum of 1 keeps an empty box from producing a null image.
  QImage layer(std::max(1, int(std::ceil(box.width() * dpr))),
               std::max(1, int(std::ceil(box.height() * dpr))), format);
  layer.setDevicePixelRatio(dpr);
  // A new QImage holds uninitialised pixels, so it has to be cleared before anything is blended
  // into it.
  layer.fill(Qt::transparent);
  return layer;
}

// Shadows and glows are one colour through a blurred silhouette, so only the silhouette's
// coverage (an 8-bit alpha plane) is blurred.
QImage SilhouetteFor(const QPainter& painter, const QRectF& box) {
  return LayerFor(painter, box, QImage::Format_Alpha8);
}

// Three running-sum box passes each way come close to a Gaussian blur.
void Blur(QImage& alpha, qreal radiusInPixels) {
  // This is the half-width of one box pass. A blur of 10 pixels gives 6 and a window of 13
  // samples; the minimum of 1 means that even a tiny radius softens the edge a little.
  const int radius = std::max(1, int(std::lround(radiusInPixels / 1.7)));
  const int window = 2 * radius + 1;
  const int width = alpha.width();
  const int height = alpha.height();
  std::vector<uchar> line(std::max(width, height));
  std::vector<int> sums(width);
  std::vector<uchar> rows(std::size_t(width) * height);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) {
      uchar* row = alpha.scanLine(y);
      // The row is overwritten as the window moves, yet the old samples must still be subtracted
      // later, so they are read from this copy.
      std::copy(row, row + width, line.begin());
      int sum = 0;
      // Starts the sum with the samples before the first one the loop adds. With radius 2, samples
      // 0 and 1 are summed here and sample 2 is added at x = 0.
      for (int x = 0; x < std::min(radius, width); ++x) sum += line[x];
      for (int x = 0; x < width; ++x) {
        if (x + radius < width) sum += line[x + radius];
        // The divisor stays the full window even at the borders, so samples beyond the image count
        // as zero. The sum is at most 255 * window, so the result fits a byte.
        row[x] = uchar(sum / window);
        if (x - radius >= 0) sum -= line[x - radius];
      }
    }
    for (int y = 0; y < height; ++y)
      std::copy(alpha.constScanLine(y), alpha.constScanLine(y) + width,
                rows.begin() + std::size_t(y) * width);
    auto row = [&](int y) { return rows.data() + std::size_t(y) * width; };
    // The vertical pass keeps one running sum per column and advances them together, row by row.
    // It reads from rows, because the image's own rows are already being replaced.
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = 0; y < std::min(radius, height); ++y)
      for (int x = 0; x < width; ++x) sums[x] += row(y)[x];
    for (int y = 0; y < height; ++y) {
      if (y + radius < height)
        for (int x = 0; x < width; ++x) sums[x] += row(y + radius)[x];
      uchar* out = alpha.scanLine(y);
      for (int x = 0; x < width; ++x) out[x] = uchar(sums[x] / window);
      if (y - radius >= 0)
        for (int x = 0; x < width; ++x) sums[x] -= row(y - radius)[x];
    }
  }
}

// Paints colour through a silhouette, its top-left at the given logical point.
void DrawTinted(QPainter& painter, const QImage& silhouette, QPointF at, const QColor& colour) {
  QImage tinted(silhouette.size(), QImage::Format_ARGB32_Premultiplied);
  // Without the same ratio, the silhouette would not cover the tinted image pixel for pixel, and
  // the result would be drawn at the wrong size.
  tinted.setDevicePixelRatio(silhouette.devicePixelRatio());
  tinted.fill(colour);
  {
    QPainter tintPainter(&tinted);
    // Keeps the fill only in proportion to the silhouette's alpha: a colour with alpha 200 under
    // coverage 128 ends at about 100.
    tintPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tintPainter.drawImage(QPointF(0, 0), silhouette);
  }
  painter.drawImage(at, tinted);
}

}  // namespace

QFont CaptionFont(qreal pixelSize, bool bold, qreal letterSpacing) {
  QFont font(QStringLiteral("Liberation Sans"));
  // Qt takes whole pixel sizes above zero, so a size of 0.3 becomes 1.
  font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  if (letterSpacing != 0.0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

QFont FitFont(QFont font, const QString& text, qreal width) {
  // Shrinking stops at 5 pixels, so a long text can still be wider than width. Letter spacing is
  // absolute and does not shrink with the font. A font set in points reports a pixel size of -1
  // and comes back unchanged.
  while (font.pixelSize() > 5 && QFontMetricsF(font).horizontalAdvance(text) > width)
    font.setPixelSize(font.pixelSize() - 1);
  return font;
}

QPainterPath RoundedPath(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

void DrawSoftShadow(QPainter& painter, const QPainterPath& path, qreal blurRadius, QPointF offset,
                    const QColor& color) {
  // The margin gives the blur room to fade out. With blurRadius 5 at ratio 1, the three passes use
  // half-width 3 and spread 9 pixels, within the margin of 10.
  const QRectF box = path.boundingRect().adjusted(-2 * blurRadius, -2 * blurRadius, 2 * blurRadius,
                                                  2 * blurRadius);
  QImage silhouette = SilhouetteFor(painter, box);
  {
    // The inner block ends this painter before Blur writes to the pixels directly.
    QPainter silhouettePainter(&silhouette);
    silhouettePainter.setRenderHint(QPainter::Antialiasing);
    // Moves the box's corner to the layer's origin; DrawTinted later puts the layer back at that
    // corner plus the offset.
    silhouettePainter.translate(-box.topLeft());
    silhouettePainter.fillPath(path, Qt::black);
  }
  Blur(silhouette, blurRadius * RatioOf(painter));
  DrawTinted(painter, silhouette, box.topLeft() + offset, color);
}

void DrawInnerShadow(QPainter& painter, const QPainterPath& path, qreal depth,
                     const QColor& color) {
  const QRectF box = path.boundingRect().adjusted(-depth, -depth, depth, depth);
  // Everything but the path moved down casts the shadow...
  QImage shadow = SilhouetteFor(painter, box);
  shadow.fill(Qt::black);
  {
    QPainter shadowPainter(&shadow);
    shadowPainter.setRenderHint(QPainter::Antialiasing);
    shadowPainter.translate(-box.topLeft());
    // Clear erases whatever the brush colour is. For depth 4 the hole sits 2.8 units lower than
    // the path, which leaves a solid strip along the inside of the upper edge.
    shadowPainter.setCompositionMode(QPainter::CompositionMode_Clear);
    shadowPainter.fillPath(path.translated(0, depth * 0.7), Qt::black);
  }
  Blur(shadow, depth * 0.6 * RatioOf(painter));
  // ...and only its part inside the path is seen, with a smooth edge.
  QImage inside = SilhouetteFor(painter, box);
  {
    QPainter insidePainter(&inside);
    insidePainter.setRenderHint(QPainter::Antialiasing);
    insidePainter.translate(-box.topLeft());
    insidePainter.fillPath(path, Qt::black);
  }
  // Multiplies the two coverages, so the shadow vanishes outside the path and thins along its
  // antialiased edge. Both layers come from the same box and painter, so their sizes match.
  for (int y = 0; y < shadow.height(); ++y) {
    uchar* out = shadow.scanLine(y);
    const uchar* mask = inside.constScanLine(y);
    for (int x = 0; x < shadow.width(); ++x) out[x] = uchar(out[x] * mask[x] / 255);
  }
  DrawTinted(painter, shadow, box.topLeft(), color);
}

void DrawGlow(QPainter& painter, QPointF centre, qreal radius, const QColor& color) {
  QRadialGradient gradient(centre, radius);
  QColor clear = color;
  clear.setAlpha(0);
  QColor half = color;
  // The early drop to 35% gives a bright core with a long faint tail: alpha 200 is down to 70 at
  // 0.45 of the radius.
  half.setAlphaF(color.alphaF() * 0.35);
  gradient.setColorAt(0.0, color);
  gradient.setColorAt(0.45, half);
  gradient.setColorAt(1.0, clear);
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, radius, radius);
  painter.restore();
}

void DrawRecessFloor(QPainter& painter, const QRectF& rect, qreal radius, const QColor& floor) {
  const QPainterPath path = RoundedPath(rect, radius);
  painter.fillPath(path, floor);
  // Shallow recesses get a shallower shadow: a height of 9 gives depth 3, and from 12 upwards it
  // stays at 4.
  DrawInnerShadow(painter, path, std::min(rect.height() / 3.0, 4.0), QColor(0, 0, 0, 170));
}

void DrawRecess(QPainter& painter, const QRectF& rect, qreal radius, const QColor& floor) {
  DrawRecessFloor(painter, rect, radius, floor);
  QLinearGradient edge(rect.topLeft(), rect.bottomLeft());
  edge.setColorAt(0.0, QColor(0, 0, 0, 150));
  edge.setColorAt(0.5, QColor(0, 0, 0, 40));
  edge.setColorAt(1.0, QColor(255, 255, 255, 70));
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QBrush(edge), 1.0));
  // Moving the path out by half the pen width puts the whole stroke just outside rect, where
  // repainting the floor does not touch it.
  painter.drawPath(RoundedPath(rect.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5));
  painter.restore();
}

void DrawPrintedText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                     const QFont& font, const QColor& ink) {
  painter.save();
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 0, 150));
  painter.drawText(rect.translated(0, 1), flags, text);
  painter.setPen(ink);
  painter.drawText(rect, flags, text);
  painter.restore();
}

void FillBrushedMetal(QPainter& painter, const QRectF& rect, const QColor& base, quint32 seed) {
  QImage grain = LayerFor(painter, rect);
  // The pattern follows from the order of the draws, so it depends on the layer's pixel size as
  // well as the seed. Adding or moving a draw changes the whole plate.
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  const int width = grain.width();
  // Streaks are 28 logical units long, so ratio 2 averages over 56 pixels and the grain keeps its
  // apparent length.
  const int streak = std::max(4, int(28 * RatioOf(painter)));
  // The extra samples keep noise[x + streak] in range: at the last x it reads the final element.
  std::vector<float> noise(width + streak);
  // A sum of n independent unit normals has a deviation of sqrt(n). Dividing by that keeps the
  // streaks equally strong whatever their length.
  const float scale = std::sqrt(float(streak));
  for (int y = 0; y < grain.height(); ++y) {
    const float rowShade = normal(random) * 2.2f;
    for (auto& value : noise) value = normal(random);
    float sum = 0.0f;
    for (int i = 0; i < streak; ++i) sum += noise[i];
    auto* line = reinterpret_cast<QRgb*>(grain.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Adds a tone for the whole row, a slowly changing streak and fine speckle per pixel.
      const float shade = rowShade + sum / scale * 2.6f + normal(random) * 1.4f;
      sum += noise[x + streak] - noise[x];
      // The same shade is added to red, green and blue, so the grain changes brightness rather
      // than hue; clamping stops values wrapping past 0 or 255.
      auto channel = [shade](int c) { return std::clamp(int(std::lround(c + shade)), 0, 255); };
      line[x] = qRgb(channel(base.red()), channel(base.green()), channel(base.blue()));
    }
  }
  painter.drawImage(rect.topLeft(), grain);

  // Light from above, and a faint diagonal sheen across the plate.
  QLinearGradient light(rect.topLeft(), rect.bottomLeft());
  light.setColorAt(0.0, QColor(255, 255, 255, 26));
  light.setColorAt(0.5, QColor(255, 255, 255, 0));
  light.setColorAt(1.0, QColor(0, 0, 0, 45));
  painter.fillRect(rect, light);
  QLinearGradient sheen(rect.topLeft(), rect.bottomRight());
  sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
  sheen.setColorAt(0.35, QColor(255, 255, 255, 16));
  sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
  sheen.setColorAt(0.8, QColor(255, 255, 255, 10));
  sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
  painter.fillRect(rect, sheen);
}

void DrawScrew(QPainter& painter, QPointF centre, qreal radius) {
  painter.save();
  DrawSoftShadow(
      painter,
      [&] {
        QPainterPath path;
        path.addEllipse(centre, radius, radius);
        return path;
      }(),
      1.5, QPointF(0, 1), QColor(0, 0, 0, 160));
  // The highlight is centred up and to the left, which agrees with the shadow falling below the
  // head.
  QRadialGradient head(centre - QPointF(radius * 0.4, radius * 0.5), radius * 1.6);
  head.setColorAt(0.0, QColor(200, 204, 210));
  head.setColorAt(1.0, QColor(70, 73, 78));
  painter.setPen(QPen(QColor(20, 21, 24), 0.8));
  painter.setBrush(head);
  painter.drawEllipse(centre, radius, radius);
  painter.setPen(QPen(QColor(30, 31, 34), radius * 0.32, Qt::SolidLine, Qt::RoundCap));
  const qreal arm = radius * 0.6;
  painter.drawLine(centre + QPointF(-arm, -arm * 0.3), centre + QPointF(arm, arm * 0.3));
  // This slot is the first one turned by 90 degrees, so the cross stays square while sitting at a
  // slight tilt.
  painter.drawLine(centre + QPointF(-arm * 0.3, arm), centre + QPointF(arm * 0.3, -arm));
  painter.restore();
}

// Pen and brush are left changed, so a caller that needs its own must save the painter around this
// call.
void DrawKeyCap(QPainter& painter, const QRectF& cap, const KeyCapLook& look, bool pressed) {
  const QPainterPath capPath = RoundedPath(cap, look.cornerRadius);
  if (!pressed) DrawSoftShadow(painter, capPath, look.shadowBlur, look.shadowOffset, look.shadow);
  QLinearGradient body(cap.topLeft(), cap.bottomLeft());
  body.setColorAt(0.0, pressed ? look.pressedTop : look.top);
  body.setColorAt(1.0, pressed ? look.pressedBottom : look.bottom);
  painter.fillPath(capPath, body);
  if (pressed) {
    DrawInnerShadow(painter, capPath, look.pressedShadowDepth, QColor(0, 0, 0, 170));
  } else {
    QLinearGradient rim(cap.topLeft(), cap.bottomLeft());
    rim.setColorAt(0.0, QColor(255, 255, 255, look.rimAlpha));
    // rimFade is a gradient position and must lie between 0 and 1.
    rim.setColorAt(look.rimFade, QColor(255, 255, 255, 0));
    painter.setPen(QPen(QBrush(rim), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(RoundedPath(cap.adjusted(0.5, 0.5, -0.5, -0.5), look.cornerRadius - 0.5));
  }
  // The outline comes last, so it covers the edges of the body, rim light and inner shadow in both
  // states.
  painter.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(capPath);
}

}  // namespace tamboro::artwork
