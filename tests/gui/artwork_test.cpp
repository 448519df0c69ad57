// The pictures of every window: names, sizes, sharpness, and how they sit on the panel.
#include "app/artwork/Artwork.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <cmath>
#include <cstdlib>

namespace {

using tamboro::artwork::Picture;
using tamboro::artwork::PictureNames;

// Every picture of the windows with its component's place. Pictures of the main window
// stand on the background (0, 0) or on the effect bar (0, 340); onPanel tells which.
enum class Panel { none, background, effectBar };
// The place is in logical pixels of the window, also for the effect bar, so its pictures need 340
// taken off before they are looked up in fxback.
struct Component {
  const char* name;
  QRect place;
  Panel panel;
};

// Pictures that take turns in one spot share the same rectangle. Panel::none keeps a row out of
// the comparisons with the panel, but not out of the size and density tests.
// KnowsExactlyTheComponentsNames holds this table against PictureNames, so a new picture needs a
// row here.
const Component kComponents[] = {
    {"excel", {0, 0, 400, 390}, Panel::none},
    {"background", {0, 0, 400, 340}, Panel::none},
    {"fxback", {0, 340, 400, 50}, Panel::none},
    {"introImg", {0, 0, 300, 260}, Panel::none},
    {"Image1", {0, 0, 254, 300}, Panel::none},
    {"blueled", {338, 56, 22, 22}, Panel::background},
    {"greenled", {338, 56, 22, 22}, Panel::background},
    {"yellowled", {338, 56, 22, 22}, Panel::background},
    {"quant0", {42, 61, 79, 11}, Panel::background},
    {"quant4", {42, 61, 79, 11}, Panel::background},
    {"quant8", {42, 61, 79, 11}, Panel::background},
    {"quant16", {42, 61, 79, 11}, Panel::background},
    {"clearbutton", {286, 243, 76, 46}, Panel::background},
    {"bossbutton", {286, 290, 76, 46}, Panel::background},
    {"syncbutton", {286, 196, 76, 46}, Panel::background},
    {"metro_off", {286, 105, 26, 27}, Panel::background},
    {"metro_on", {286, 105, 26, 27}, Panel::background},
    {"delay_off", {286, 133, 26, 27}, Panel::background},
    {"delay_on", {286, 133, 26, 27}, Panel::background},
    {"overdrive_off", {286, 161, 26, 27}, Panel::background},
    {"overdrive_on", {286, 161, 26, 27}, Panel::background},
    {"q_off", {38, 104, 72, 73}, Panel::background},
    {"q_on", {38, 104, 72, 73}, Panel::background},
    {"w_off", {118, 104, 72, 73}, Panel::background},
    {"w_on", {118, 104, 72, 73}, Panel::background},
    {"e_off", {198, 104, 72, 73}, Panel::background},
    {"e_on", {198, 104, 72, 73}, Panel::background},
    {"a_off", {38, 184, 72, 73}, Panel::background},
    {"a_on", {38, 184, 72, 73}, Panel::background},
    {"s_off", {118, 184, 72, 73}, Panel::background},
    {"s_on", {118, 184, 72, 73}, Panel::background},
    {"d_off", {198, 184, 72, 73}, Panel::background},
    {"d_on", {198, 184, 72, 73}, Panel::background},
    {"z_off", {38, 264, 72, 73}, Panel::background},
    {"z_on", {38, 264, 72, 73}, Panel::background},
    {"x_off", {118, 264, 72, 73}, Panel::background},
    {"x_on", {118, 264, 72, 73}, Panel::background},
    {"c_off", {198, 264, 72, 73}, Panel::background},
    {"c_on", {198, 264, 72, 73}, Panel::background},
    {"vbtn", {105, 348, 35, 35}, Panel::effectBar},
    {"bbtn", {205, 348, 35, 35}, Panel::effectBar},
    {"nbtn", {305, 348, 35, 35}, Panel::effectBar},
};

const Component& ComponentNamed(const QString& name) {
  for (const Component& component : kComponents)
    if (name == QLatin1String(component.name)) return component;
  // A misspelt name in the dump's list fails that test here instead of leaving a gap in the
  // composed window.
  throw std::logic_error("no such component in the table");
}

// Brings every picture to one pixel format with alpha, so that the opacity test and Compare can
// read all four channels.
QImage ImageOf(const QString& name, qreal dpr) {
  return Picture(name, dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The part of an image under a rectangle given in the image's logical coordinates.
QImage Region(const QImage& image, const QRect& logical, qreal dpr) {
  // At ratio 2 the rectangle 38, 104, 72, 73 becomes 76, 208, 144, 146. QImage::copy fills
  // whatever lies outside the image with transparent pixels, so a misplaced rectangle still yields
  // the full size and shows up as a difference in content.
  return image.copy(QRect(std::lround(logical.x() * dpr), std::lround(logical.y() * dpr),
                          std::lround(logical.width() * dpr), std::lround(logical.height() * dpr)));
}

// Two measures, because a mean over many pixels can hide a single one that is far off.
struct Difference {
  double mean = 0.0;  // per channel, 0..255
  int largest = 0;
};

// Compares two images of one size over the pixels for which include(x, y) holds.
template <typename Include>
Difference Compare(const QImage& a, const QImage& b, Include include) {
  // The loops follow the size of the first image and read the second at the same coordinates, so
  // callers must pass images of equal size.
  Difference result;
  long long total = 0, count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!include(x, y)) continue;
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d :
           {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
        total += std::abs(d);
        result.largest = std::max(result.largest, std::abs(d));
      }
      // Alpha counts as a fourth channel. Between opaque pictures it adds nothing to the total but
      // still divides it: a difference of 12 in red, green and blue gives a mean of 36 / 4 = 9.
      count += 4;
    }
  }
  // When no pixel is included the images count as equal, which would pass an upper limit without
  // having compared anything.
  result.mean = count ? double(total) / count : 0.0;
  return result;
}

Difference CompareAll(const QImage& a, const QImage& b) {
  return Compare(a, b, [](int, int) { return true; });
}

// Averages the colours without regard to alpha, rounding down.
QColor MeanColour(const QImage& image) {
  long long r = 0, g = 0, b = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      r += qRed(p), g += qGreen(p), b += qBlue(p);
    }
  // Keeps an empty image from dividing by zero; it comes out black.
  const long long n = std::max<long long>(1, (long long)image.width() * image.height());
  return QColor(int(r / n), int(g / n), int(b / n));
}

// The parameter is the device pixel ratio; each TEST_P below runs once for every ratio in the
// Ratios list.
class EveryPicture : public ::testing::TestWithParam<qreal> {};

TEST_P(EveryPicture, HasItsComponentsSizeAtTheRatio) {
  const qreal dpr = GetParam();
  for (const Component& component : kComponents) {
    SCOPED_TRACE(component.name);
    const QPixmap pixmap = Picture(QLatin1String(component.name), dpr);
    // A null pixmap ends the test here, since the size checks below would only repeat the failure.
    ASSERT_FALSE(pixmap.isNull());
    // At a fractional ratio a picture covers every device pixel its component touches.
    const QSize pixels(std::ceil(component.place.width() * dpr),
                       std::ceil(component.place.height() * dpr));
    // At ratio 1.5 a 79 by 11 picture needs 118.5 by 16.5 pixels and must come as 119 by 17.
    EXPECT_EQ(pixmap.size(), pixels);
    // Rounding up makes the logical size slightly larger than the place: 119 / 1.5 is 79.33 for a
    // width of 79. The tolerance is one device pixel.
    EXPECT_NEAR(pixmap.deviceIndependentSize().width(), component.place.width(), 1.0 / dpr);
    EXPECT_NEAR(pixmap.deviceIndependentSize().height(), component.place.height(), 1.0 / dpr);
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), dpr);
  }
}

TEST_P(EveryPicture, MainWindowPicturesAreOpaque) {
  const qreal dpr = GetParam();
  for (const Component& component : kComponents) {
    // Only the intro picture may have transparent parts. The other rows are all checked, including
    // those with Panel::none.
    if (QLatin1String(component.name) == QLatin1String("introImg")) continue;
    SCOPED_TRACE(component.name);
    const QImage image = ImageOf(QLatin1String(component.name), dpr);
    // ASSERT stops at the first transparent pixel; EXPECT could report one failure for each pixel
    // of a picture.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << "at " << x << "," << y;
  }
}

// A picture placed at its component's position must continue the panel under it without a
// visible edge: its outermost ring of pixels is the panel's own.
TEST_P(EveryPicture, LinesUpWithThePanelUnderIt) {
  const qreal dpr = GetParam();
  // At a fractional ratio a component's device pixels do not fall on the panel's, so only
  // whole ratios can be compared pixel for pixel.
  if (dpr != std::round(dpr)) GTEST_SKIP() << "no common pixel grid";
  const QImage background = ImageOf(QStringLiteral("background"), dpr);
  const QImage effectBar = ImageOf(QStringLiteral("fxback"), dpr);
  for (const Component& component : kComponents) {
    if (component.panel == Panel::none) continue;
    SCOPED_TRACE(component.name);
    const bool onBackground = component.panel == Panel::background;
    // The buttons at y = 348 lie at y = 8 within the effect bar's own picture.
    const QRect underneath = component.place.translated(0, onBackground ? 0 : -340);
    const QImage panel = Region(onBackground ? background : effectBar, underneath, dpr);
    const QImage picture = ImageOf(QLatin1String(component.name), dpr);
    // Compare reads both images at the same coordinates, so a mismatch has to stop the test first.
    ASSERT_EQ(panel.size(), picture.size());
    // One logical pixel wide: one device pixel at ratio 1, two at ratio 2.
    const int ring = std::lround(dpr);
    const Difference edge = Compare(picture, panel, [&](int x, int y) {
      return x < ring || y < ring || x >= picture.width() - ring || y >= picture.height() - ring;
    });
    // The limits leave room for slight differences in drawing: small on average, and no single
    // channel off by more than 24.
    EXPECT_LT(edge.mean, 1.5);
    EXPECT_LE(edge.largest, 24);
  }
}

// Drawn at twice the pixels, the same picture: scaled back down it matches the plain one.
TEST_P(EveryPicture, HighDensityDrawingShowsTheSamePicture) {
  const qreal dpr = GetParam();
  if (dpr == 1.0) GTEST_SKIP() << "compared against itself";
  for (const Component& component : kComponents) {
    SCOPED_TRACE(component.name);
    const QImage plain = ImageOf(QLatin1String(component.name), 1.0);
    // The aspect ratio is ignored because rounding up changes it a little: 119 by 17 must still
    // shrink to exactly 79 by 11. The smooth transformation blends neighbouring pixels; picking
    // single ones would exaggerate differences in fine lines.
    const QImage dense = ImageOf(QLatin1String(component.name), dpr)
                             .scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // For opaque pictures this allows just under 12 per colour channel on average, since the equal
    // alpha is part of the mean.
    EXPECT_LT(CompareAll(plain, dense).mean, 9.0);
  }
}

// 1.5 exercises the rounding of sizes, while the comparison with the panel runs only at 1.0 and
// 2.0.
INSTANTIATE_TEST_SUITE_P(Ratios, EveryPicture, ::testing::Values(1.0, 2.0, 1.5));

TEST(Artwork, KnowsExactlyTheComponentsNames) {
  QSet<QString> expected;
  for (const Component& component : kComponents) expected.insert(QLatin1String(component.name));
  const QStringList names = PictureNames();
  // Comparing sets finds names missing on either side, but a set drops duplicates, so the list's
  // length is checked separately.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()), expected);
  EXPECT_EQ(names.size(), expected.size()) << "a name is listed twice";
}

TEST(Artwork, UnknownNamesGiveNoPicture) {
  // Near misses of real names: wrong case, a missing suffix, a number that is not offered, a
  // trailing space. Names must match exactly.
  for (const char* name : {"", "Background", "q", "quant2", "redled", "q_on "})
    EXPECT_TRUE(Picture(QLatin1String(name)).isNull()) << name;
  // Ratios that give no usable size must be refused with a null picture: zero, negative, far too
  // large, or not a number.
  for (qreal ratio : {0.0, -1.0, 9.0, 1e9, std::nan("")})
    EXPECT_TRUE(Picture(QStringLiteral("background"), ratio).isNull()) << ratio;
}

// Pictures that replace each other in one place must be told apart at a glance.
TEST(Artwork, AlternativePicturesDiffer) {
  // Every pair within a group is compared, so the four quant pictures make six pairs and the three
  // leds make three. Members of a group share one place and therefore one size, as Compare needs.
  const QStringList groups[] = {{"q_on", "q_off"},
                                {"w_on", "w_off"},
                                {"e_on", "e_off"},
                                {"a_on", "a_off"},
                                {"s_on", "s_off"},
                                {"d_on", "d_off"},
                                {"z_on", "z_off"},
                                {"x_on", "x_off"},
                                {"c_on", "c_off"},
                                {"metro_on", "metro_off"},
                                {"delay_on", "delay_off"},
                                {"overdrive_on", "overdrive_off"},
                                {"quant0", "quant4", "quant8", "quant16"},
                                {"blueled", "greenled", "yellowled"}};
  for (const QStringList& group : groups) {
    for (int i = 0; i < group.size(); ++i)
      for (int j = i + 1; j < group.size(); ++j) {
        SCOPED_TRACE((group[i] + " / " + group[j]).toStdString());
        // With alpha equal, a mean above 3 takes red, green and blue differences that add up to
        // more than 12, averaged over the whole picture and not just the part that changes.
        EXPECT_GT(CompareAll(ImageOf(group[i], 1.0), ImageOf(group[j], 1.0)).mean, 3.0);
      }
  }
}

// A control looks pressed because its picture is hidden and the panel shows through: the
// panel under it must look different from every picture that stands there.
TEST(Artwork, PanelUnderAControlShowsAPressedLook) {
  const QImage background = ImageOf(QStringLiteral("background"), 1.0);
  const QImage effectBar = ImageOf(QStringLiteral("fxback"), 1.0);
  for (const Component& component : kComponents) {
    if (component.panel == Panel::none) continue;
    const QString name = QLatin1String(component.name);
    if (name.startsWith(QLatin1String("quant"))) continue;  // one of them is always shown
    SCOPED_TRACE(component.name);
    const bool onBackground = component.panel == Panel::background;
    const QImage panel = Region(onBackground ? background : effectBar,
                                component.place.translated(0, onBackground ? 0 : -340), 1.0);
    // Both states of a switch are held against the same panel area, so on, off and pressed are
    // three distinct looks.
    EXPECT_GT(CompareAll(panel, ImageOf(name, 1.0)).mean, 3.0);
  }
}

// The four labels sit on blue display glass; the panel around the displays is not blue.
TEST(Artwork, DisplayPanelsLieBehindTheLabels) {
  const QImage background = ImageOf(QStringLiteral("background"), 1.0);
  // The first four rectangles are those in which DumpForViewing draws its texts; the last is the
  // place of the quant pictures.
  const QRect labels[] = {
      {152, 16, 32, 19}, {206, 16, 24, 19}, {269, 16, 83, 19}, {47, 16, 83, 19}, {42, 61, 79, 11}};
  for (const QRect& label : labels) {
    // The background picture is sampled without any text on it, so the mean is that of the glass
    // alone.
    const QColor mean = MeanColour(Region(background, label, 1.0));
    EXPECT_GT(mean.blue(), mean.red() + 50) << label.x();
    EXPECT_GT(mean.blue(), mean.green() + 20) << label.x();
  }
  // Spots beside and between the displays and controls. Only red and blue are compared, which is
  // enough to rule out the blue tint of the glass.
  for (const QRect& metal :
       {QRect(2, 60, 30, 30), QRect(366, 100, 30, 80), QRect(130, 84, 140, 12)}) {
    const QColor mean = MeanColour(Region(background, metal, 1.0));
    EXPECT_LT(std::abs(mean.blue() - mean.red()), 25) << metal.x();
  }
}

TEST(Artwork, LabelColourReadsOnTheDisplays) {
  const QColor ink = tamboro::artwork::DisplayLabelColour();
  const QColor glass =
      MeanColour(Region(ImageOf(QStringLiteral("background"), 1.0), QRect(47, 16, 83, 19), 1.0));
  // Lightness runs from 0 to 255, so the text must be brighter than the glass by almost half the
  // range. A dark ink would fail even with strong contrast, as the difference is signed.
  EXPECT_GT(ink.lightness() - glass.lightness(), 120);
}

// With TAMBORO_ARTWORK_DUMP=folder, writes every picture, and the main window put together
// as it looks after start, as PNG files to look at.
TEST(Artwork, DumpForViewing) {
  // An ordinary run skips here and writes no files.
  const char* folder = std::getenv("TAMBORO_ARTWORK_DUMP");
  if (folder == nullptr) GTEST_SKIP() << "TAMBORO_ARTWORK_DUMP not set";
  QDir().mkpath(QString::fromLocal8Bit(folder));
  for (qreal dpr : {1.0, 2.0}) {
    const QString suffix = QStringLiteral("@%1x.png").arg(int(dpr));
    for (const QString& name : PictureNames())
      ASSERT_TRUE(Picture(name, dpr).save(QString::fromLocal8Bit(folder) + "/" + name + suffix));

    // The window is 390 high: 340 for the background and 50 for the effect bar. At ratio 2 the
    // image has 800 by 780 pixels.
    QImage window(QSize(400, 390) * dpr, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that the places from the table can be used as they are at
    // both ratios.
    window.setDevicePixelRatio(dpr);
    QPainter painter(&window);
    // Drawn in this order: the two panels come first because the controls are painted over them.
    // One picture is listed for each place, with e_off and overdrive_off showing the off state
    // among the others.
    const char* shown[] = {"background", "fxback",   "quant16",  "clearbutton",   "bossbutton",
                           "syncbutton", "metro_on", "delay_on", "overdrive_off", "q_on",
                           "w_on",       "e_off",    "a_on",     "s_on",          "d_on",
                           "z_on",       "x_on",     "c_on",     "vbtn",          "bbtn",
                           "nbtn",       "blueled"};
    for (const char* name : shown)
      painter.drawPixmap(ComponentNamed(QLatin1String(name)).place.topLeft(),
                         Picture(QLatin1String(name), dpr));
    QFont font(QStringLiteral("Liberation Sans"));
    // Counted in logical pixels, so the text grows with the ratio like the pictures.
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(tamboro::artwork::DisplayLabelColour());
    painter.drawText(QRect(152, 16, 32, 19), Qt::AlignRight | Qt::AlignVCenter, "100");
    painter.drawText(QRect(206, 16, 24, 19), Qt::AlignRight | Qt::AlignVCenter, "1");
    painter.drawText(QRect(269, 16, 83, 19), Qt::AlignLeft | Qt::AlignVCenter, "Regular");
    painter.drawText(QRect(47, 16, 83, 19), Qt::AlignLeft | Qt::AlignVCenter, "Acoustic");
    // The painter must let go of the image before it is saved.
    painter.end();
    ASSERT_TRUE(window.save(QString::fromLocal8Bit(folder) + "/mainwindow" + suffix));
  }
}

}  // namespace
