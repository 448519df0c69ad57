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
  // A press that hides this picture would drop Qt's implicit grab and send the release
  // elsewhere; an explicit grab keeps every event up to the release for the picture that
  // was pressed, hidden or not.
  if (OnMouseUp) grabMouse();
  if (OnMouseDown) {
    const QPoint p = event->position().toPoint();
    OnMouseDown(this, event->button(), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
                p.y());
  }
}

void TPicture::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Let go before the handler, which may open a window of its own.
  if (event->buttons() == Qt::NoButton && mouseGrabber() == this) releaseMouse();
  const QPoint p = event->position().toPoint();
  if (OnMouseUp)
    OnMouseUp(this, event->button(), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
              p.y());
  // A click is a press and a release of the left button on the component.
  if (OnClick && event->button() == Qt::LeftButton && rect().contains(p)) OnClick(this);
}

}  // namespace tamboro
