#include "app/TPicture.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "app/artwork/Artwork.h"

namespace tamboro {

TPicture::TPicture(QWidget* parent, const QString& name, const QRect& geometry, bool visible)
    : QWidget(parent), picture_(artwork::Picture(name, qApp->devicePixelRatio())) {
  setObjectName(name);
  setGeometry(geometry);
  setVisible(visible);
}

void TPicture::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void TPicture::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseDown) {
    const QPoint p = event->position().toPoint();
    OnMouseDown(this, event->button(), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
                p.y());
  }
}

void TPicture::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event->position().toPoint();
  if (OnMouseUp)
    OnMouseUp(this, event->button(), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
              p.y());
  // A click is a press and a release of the left button on the component.
  if (OnClick && event->button() == Qt::LeftButton && rect().contains(p)) OnClick(this);
}

}  // namespace tamboro
