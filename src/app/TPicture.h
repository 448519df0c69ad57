#pragma once
// A picture component of a window: paints the artwork named after it and reports mouse
// down, up and click to the form's handlers. A picture with a mouse-up handler keeps the
// mouse from press to release, so the release reaches it even when the press hid it.
// Without artwork it paints nothing, which makes it an invisible click area. GUI thread only.

#include <QWidget>
#include <functional>

#include "platform/KeyMapping.h"

namespace tamboro {

class TPicture : public QWidget {
 public:
  using MouseHandler = std::function<void(TPicture* sender, Qt::MouseButton button,
                                          TShiftState shift, int x, int y)>;
  using ClickHandler = std::function<void(TPicture* sender)>;

  // Placed at `geometry` in `parent`, named `name`, shown or hidden as the form starts.
  TPicture(QWidget* parent, const QString& name, const QRect& geometry, bool visible);

  MouseHandler OnMouseDown;
  MouseHandler OnMouseUp;
  ClickHandler OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace tamboro
