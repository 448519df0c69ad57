/*
 * Lets the user pick the block size with a slider and the keyboard layout with radio buttons,
 * writing each choice into the engine state at once. The dialog holds that state by reference, so
 * the state must outlive it. Every show refills the controls from the state, and a slider move
 * writes the state first and then refills them to bring the label up to date. Ok only closes the
 * dialog, as there is nothing left to apply.
 */
#include "app/Tsettings.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <cmath>

#include "engine/EngineState.h"

namespace tamboro {
namespace {

QLabel* PlacedLabel(QWidget* parent, const QString& name, const QRect& geometry,
                    const QString& text, bool wrapped) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setWordWrap(wrapped);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

// Samples divided by samples per millisecond: at 48000 Hz, 1176 gives 24.5 and shows 24ms, while
// 1224 gives 25.5 and shows 26ms.
QString BufferSizeText(int bufferSize, int sampleRate) {
  // The default rounding mode takes a tie to the even neighbour.
  const double ms = std::nearbyint(bufferSize / (sampleRate / 1000.0));
  return QString("%1 (%2ms.)").arg(bufferSize).arg(static_cast<long long>(ms));
}

Tsettings::Tsettings(EngineState& state)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), state_(state) {
  setObjectName("settings");
  setWindowTitle("Settings");
  setFixedSize(336, 195);
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  setFont(font);

  PlacedLabel(this, "Label1", QRect(8, 8, 51, 14), "Buffersize", false);
  bufferlabel_ = PlacedLabel(this, "bufferlabel", QRect(72, 8, 121, 14), "Buffersize", false);
  bufferbar_ = new QSlider(Qt::Horizontal, this);
  bufferbar_->setObjectName("bufferbar");
  bufferbar_->setGeometry(0, 24, 201, 45);
  bufferbar_->setRange(kMinBufferSize, kMaxBufferSize);
  bufferbar_->setPageStep(128);
  bufferbar_->setTickInterval(128);
  bufferbar_->setTickPosition(QSlider::TicksBothSides);
  // Connected after setRange, so a value the range forces on the slider during construction is not
  // written to the state.
  connect(bufferbar_, &QSlider::valueChanged, this, [this] { bufferbarChange(); });
  PlacedLabel(this, "Label4", QRect(8, 74, 85, 14), "About buffersize:", false);
  PlacedLabel(this, "Label2", QRect(8, 96, 185, 49),
              "Smaller buffersize: more responsive drumming, but more chance of pops, crackles "
              "and stuttering audio.",
              true);
  PlacedLabel(this, "Label3", QRect(8, 144, 185, 41),
              "Larger buffersize: more stable audio playback, but less responsive drumming.", true);

  auto* group = new QGroupBox("  Keyboard mode  ", this);
  group->setObjectName("boardmode");
  group->setGeometry(216, 8, 113, 89);
  boardmode_ = new QButtonGroup(this);
  const char* const items[] = {"Q W E R T Y", "A Z E R T Y", "Q W E R T Z"};
  for (int i = 0; i < 3; ++i) {
    auto* item = new QRadioButton(items[i], group);
    item->setGeometry(8, 20 + i * 21, 100, 19);
    // The button's id is the keyboardMode value it stands for, so the order of the items matters.
    boardmode_->addButton(item, i);
  }
  // idClicked comes from clicks and not from setChecked, so refilling the controls needs no guard
  // here.
  connect(boardmode_, &QButtonGroup::idClicked, this, [this] { boardmodeClick(); });

  auto* okbtn = new QPushButton("Ok", this);
  okbtn->setObjectName("okbtn");
  okbtn->setGeometry(254, 160, 75, 25);
  okbtn->setDefault(true);
  connect(okbtn, &QPushButton::clicked, this, &QDialog::accept);
}

void Tsettings::showEvent(QShowEvent* event) {
  updating_ = false;
  FillControls();
  QDialog::showEvent(event);
}

void Tsettings::FillControls() {
  // setValue emits valueChanged when the value differs; the flag keeps bufferbarChange from
  // storing it, which matters when the slider clamps a size outside its range.
  updating_ = true;
  bufferbar_->setValue(state_.bufferSize);
  bufferlabel_->setText(BufferSizeText(state_.bufferSize, state_.sampleRate));
  if (QAbstractButton* item = boardmode_->button(state_.keyboardMode)) {
    item->setChecked(true);
  } else if (QAbstractButton* checked = boardmode_->checkedButton()) {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted briefly
    // to show a mode that has no button.
    boardmode_->setExclusive(false);
    checked->setChecked(false);
    boardmode_->setExclusive(true);
  }
  updating_ = false;
}

void Tsettings::bufferbarChange() {
  if (updating_) return;
  const int value = bufferbar_->value();
  // The window stops the sound while this dialog is open: nothing else touches the state.
  state_.bufferSize = value;
  FillControls();
}

void Tsettings::boardmodeClick() {
  const int mode = boardmode_->checkedId();
  state_.keyboardMode = mode;
}

}  // namespace tamboro
