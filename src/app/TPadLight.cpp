#include "app/TPadLight.h"

#include <QPainter>

namespace tamboro {
namespace {

// Bright enough to see at a glance over both the on and the off picture, thin enough that the
// pad stays readable beneath.
constexpr QColor kGlow(255, 255, 224, 110);

}  // namespace

TPadLight::TPadLight(QWidget* parent, const QString& name, const QRect& geometry)
    : QWidget(parent) {
  setObjectName(name);
  setGeometry(geometry);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void TPadLight::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kGlow);
}

}  // namespace tamboro
