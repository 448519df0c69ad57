#pragma once
// The intro window, shown modally at start-up and as the About box: the intro picture, the
// version and a line of slogans that changes every three seconds for the life of the
// program, shown or not. Any key or click closes it. GUI thread only.

#include <QDialog>
#include <QTimer>

namespace tamboro {

class TLabel;
class TPicture;

class Tintroform : public QDialog {
 public:
  Tintroform();

  void introImgClick();
  void payofftimerTimer();

  static constexpr int kSloganCount = 7;
  static const char* const kSlogans[kSloganCount];

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TPicture* introImg_;
  TLabel* payoff_;
  QTimer* payofftimer_;
  int sloganIndex_ = 0;
};

}  // namespace tamboro
