#pragma once
// The settings dialog: the block size (latency against stability) and the keyboard layout.
// Its controls change bufferSize and keyboardMode of the engine state directly; there is no
// cancel. GUI thread only.

#include <QDialog>

class QButtonGroup;
class QLabel;
class QSlider;

namespace tamboro {

struct EngineState;

class Tsettings : public QDialog {
 public:
  explicit Tsettings(EngineState& state);

  void FillControls();
  void bufferbarChange();
  void boardmodeClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  EngineState& state_;
  bool updating_ = false;
  QLabel* bufferlabel_;
  QSlider* bufferbar_;
  QButtonGroup* boardmode_;
};

// "1200 (27ms.)": the block size and its length in whole milliseconds.
QString BufferSizeText(int bufferSize, int sampleRate);

}  // namespace tamboro
