#pragma once
// The keys help window: a picture of the key layout that can stay open beside the main
// window, on top of the desktop. Its keys are played as if typed into the main window (the
// main window's key filter takes them). GUI thread only.

#include <QWidget>

namespace tamboro {

class Tkeyform : public QWidget {
 public:
  Tkeyform();

  void closeButtonClick();
};

}  // namespace tamboro
