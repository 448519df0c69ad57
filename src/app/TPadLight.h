#pragma once
// The light over a pad while it sounds: a pale glow laid over the pad's picture, which the
// mouse passes through to the pad beneath.

#include <QWidget>

namespace tamboro {

class TPadLight : public QWidget {
 public:
  TPadLight(QWidget* parent, const QString& name, const QRect& geometry);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tamboro
