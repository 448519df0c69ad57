/*
 * Draws the pictures of the windows in code and hands them out as pixmaps by component name.
 * Picture looks the name up in a table of entries, and Rendered returns the cached image or has
 * Render draw it. An entry that stands on a base makes Render ask Rendered for that base first;
 * the bases have none themselves, so this goes one level deep. Table and cache are built on first
 * use and kept until the program ends.
 */
#include "app/artwork/Artwork.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "app/artwork/Background.h"
#include "app/artwork/Controls.h"
#include "app/artwork/Display.h"
#include "app/artwork/EffectBar.h"
#include "app/artwork/IntroPicture.h"
#include "app/artwork/KeysDiagram.h"
#include "app/artwork/Layout.h"
#include "app/artwork/Pads.h"
#include "app/artwork/Palette.h"
#include "app/artwork/Parts.h"
#include "app/artwork/Quantize.h"
#include "app/artwork/Spreadsheet.h"

namespace tamboro::artwork {
namespace {

// The picture a component stands on, whose part under the component it carries.
enum class Base { none, background, effectBar };

// The painter given to `paint` is already shifted, so it draws in window coordinates with `place`
// as its rectangle.
struct Entry {
  QString name;
  QRect place;  // in the coordinates of the window that shows it
  Base base;
  std::function<void(QPainter&, const QRectF&)> paint;
};

// TPicture looks its artwork up by its own object name, so a name changed here has to change in
// the window too.
std::vector<Entry> MakeEntries() {
  using namespace layout;
  std::vector<Entry> entries;
  auto add = [&entries](const QString& name, QRect place, Base base, auto paint) {
    entries.push_back({name, place, base, paint});
  };

  add("background", kBackground, Base::none,
      [](QPainter& p, const QRectF&) { PaintBackground(p); });
  add("fxback", kEffectBar, Base::none, [](QPainter& p, const QRectF&) { PaintEffectBar(p); });
  add("excel", kWindow, Base::none, [](QPainter& p, const QRectF& r) { PaintSpreadsheet(p, r); });
  // With no base under it, only the size matters, so the place starts at 0, 0 although the dialog
  // puts the picture at 10, 10.
  add("introImg", QRect(0, 0, 300, 260), Base::none,
      [](QPainter& p, const QRectF& r) { PaintIntroPicture(p, r); });
  add("Image1", QRect(0, 0, 254, 300), Base::none,
      [](QPainter& p, const QRectF& r) { PaintKeysDiagram(p, r); });

  const struct {
    const char* name;
    QColor colour;
  } lamps[] = {{"blueled", kBlueLamp}, {"greenled", kGreenLamp}, {"yellowled", kYellowLamp}};
  // The painters outlive this local array, so each one takes its own copy of the colour.
  for (const auto& lamp : lamps)
    add(lamp.name, kLamp, Base::background,
        [colour = lamp.colour](QPainter& p, const QRectF& r) { PaintLamp(p, r, colour, true); });

  const struct {
    const char* name;
    int segments;
  } quantizeBars[] = {{"quant0", 0}, {"quant4", 4}, {"quant8", 8}, {"quant16", 16}};
  for (const auto& bar : quantizeBars)
    add(bar.name, kQuantize, Base::background,
        [segments = bar.segments](QPainter& p, const QRectF& r) {
          PaintQuantizeBar(p, r, segments);
        });

  for (const ButtonPart& part : kButtonParts)
    add(part.name, part.place, Base::background,
        [caption = QString::fromLatin1(part.caption), accent = part.accent](
            QPainter& p, const QRectF& r) { PaintButton(p, r, caption, accent, false); });

  for (const SwitchPart& item : kSwitchParts) {
    for (bool on : {false, true}) {
      // Both states become entries of their own at the same place, told apart by the ending of the
      // name.
      const QString name = QString::fromLatin1(item.name) + (on ? "_on" : "_off");
      add(name, item.place, Base::background, [on](QPainter& p, const QRectF& r) {
        PaintSwitch(p, r, on ? SwitchLook::on : SwitchLook::off);
      });
    }
  }

  for (int pad = 1; pad <= 9; ++pad) {
    // Pads count from 1 and letters from 0, so pad 1 takes kPadLetters[0].
    const QChar letter = QChar::fromLatin1(kPadLetters[pad - 1]);
    for (bool on : {false, true}) {
      const QString name = QString(letter.toLower()) + (on ? "_on" : "_off");
      add(name, PadPlace(pad), Base::background, [letter, on](QPainter& p, const QRectF& r) {
        PaintPad(p, r, letter, on ? PadLook::lit : PadLook::muted);
      });
    }
  }

  for (const EffectPart& effect : kEffectParts)
    add(effect.name, effect.place, Base::effectBar,
        [letter = QChar::fromLatin1(effect.letter), accent = effect.accent](
            QPainter& p, const QRectF& r) { PaintEffectButton(p, r, letter, accent, false); });
  return entries;
}

// The list does not change once built, so the pointers Find returns into it stay valid.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = MakeEntries();
  return entries;
}

// Names match exactly, case included; an unknown one gives null.
const Entry* Find(const QString& name) {
  for (const Entry& entry : Entries())
    if (entry.name == name) return &entry;
  return nullptr;
}

// Declared ahead because Render and Rendered call each other.
const QImage& Rendered(const Entry& entry, qreal dpr);

QImage Render(const Entry& entry, qreal dpr) {
  const QRect place = entry.place;
  // Rounded up so that a fractional ratio cuts nothing off: 254 by 300 at 1.25 is 317.5 by 375 and
  // becomes 318 by 375.
  QImage image(int(std::ceil(place.width() * dpr)), int(std::ceil(place.height() * dpr)),
               QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so that drawing is measured in points and not in pixels.
  image.setDevicePixelRatio(dpr);
  // A new QImage holds uninitialized pixels, which would show wherever nothing is painted.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  // Moves the component's corner to the image's origin: with a place at 40, 20, that window point
  // lands on 0, 0.
  painter.translate(-place.topLeft());
  if (entry.base != Base::none) {
    // The whole base, at its own place: the image keeps only the part under the component,
    // pixel for pixel at whole ratios.
    const Entry* base = Find(entry.base == Base::background ? QStringLiteral("background")
                                                            : QStringLiteral("fxback"));
    painter.drawImage(QPointF(base->place.topLeft()), Rendered(*base, dpr));
  }
  entry.paint(painter, QRectF(place));
  // Painting must be over before the image is handed on.
  painter.end();
  return image;
}

// Each picture is drawn once per pixel ratio (GUI thread only); the components standing on
// a base picture copy their part of it from here.
const QImage& Rendered(const Entry& entry, qreal dpr) {
  static std::map<std::pair<QString, qreal>, QImage> cache;
  const auto key = std::make_pair(entry.name, dpr);
  auto found = cache.find(key);
  // Render may add the base to this map meanwhile; map entries do not move, so references handed
  // out earlier stay good.
  if (found == cache.end()) found = cache.emplace(key, Render(entry, dpr)).first;
  return found->second;
}

}  // namespace

QPixmap Picture(const QString& componentName, qreal devicePixelRatio) {
  // An unknown name gives a null pixmap, for which TPicture paints nothing. The ratio test is
  // phrased so that NaN fails it too.
  const Entry* entry = Find(componentName);
  // No screen is denser than 8 pixels a point; beyond that the request is a mistake, not a
  // reason to allocate gigabytes.
  if (entry == nullptr || !(devicePixelRatio > 0.0 && devicePixelRatio <= 8.0)) return QPixmap();
  QPixmap pixmap = QPixmap::fromImage(Rendered(*entry, devicePixelRatio));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

QStringList PictureNames() {
  QStringList names;
  // Table order, with the two base pictures included.
  for (const Entry& entry : Entries()) names.append(entry.name);
  return names;
}

QColor DisplayLabelColour() { return DisplayInk(); }

}  // namespace tamboro::artwork
