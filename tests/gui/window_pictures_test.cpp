// What the windows look like as a whole: the pictures are painted in their order, so a
// muted pad and the boss picture change what the window shows where they lie.

#include <QImage>

#include "AppFixture.h"
#include "app/Tkeyform.h"

namespace tamboro::testing {
namespace {

using WindowPictures = AppTest;

QImage Shot(QWidget* widget) { return widget->grab().toImage(); }

// The part of the window's picture that the panel's component `name` covers.
QImage Region(Tmainform& main, const QImage& shot, const char* name) {
  QWidget* component = main.findChild<QWidget*>(name);
  const QRect place(component->mapTo(&main, QPoint(0, 0)), component->size());
  const qreal dpr = shot.devicePixelRatio();
  return shot.copy(QRect(place.topLeft() * dpr, place.size() * dpr));
}

TEST_F(WindowPictures, AMutedPadLooksDarkerWhereItLies) {
  const QImage before = Shot(&main());
  Hit(Qt::Key_W, Qt::ShiftModifier);
  const QImage after = Shot(&main());
  EXPECT_NE(Region(main(), before, "w_on"), Region(main(), after, "w_on"));
  EXPECT_EQ(Region(main(), before, "e_on"), Region(main(), after, "e_on"));
  auto lightness = [](const QImage& image) {
    long long sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    return sum;
  };
  EXPECT_LT(lightness(Region(main(), after, "w_on")), lightness(Region(main(), before, "w_on")));
}

TEST_F(WindowPictures, BossPictureCoversThePanelAndLeavesNothingOfItShowing) {
  const QImage panel = Shot(&main());
  Click("bossbutton");
  const QImage boss = Shot(&main());
  for (const char* component : {"tempolabel", "q_on", "clearbutton", "vbtn"})
    EXPECT_NE(Region(main(), panel, component), Region(main(), boss, component)) << component;
  Click("excel");
  EXPECT_EQ(Region(main(), panel, "q_on"), Region(main(), Shot(&main()), "q_on"));
}

TEST_F(WindowPictures, LabelsAreDrawnOverTheirDisplayPanels) {
  const QImage before = Shot(&main());
  Hit(Qt::Key_Period);
  Hit(Qt::Key_BracketRight);
  const QImage after = Shot(&main());
  EXPECT_NE(Region(main(), before, "tempolabel"), Region(main(), after, "tempolabel"));
  EXPECT_NE(Region(main(), before, "barlabel"), Region(main(), after, "barlabel"));
  EXPECT_EQ(Region(main(), before, "groovelabel"), Region(main(), after, "groovelabel"));
}

}  // namespace
}  // namespace tamboro::testing
