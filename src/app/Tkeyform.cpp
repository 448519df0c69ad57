/*
 * A fixed-size help window with one picture and a button that hides it, so the same object can be
 * shown again.
 */
#include "app/Tkeyform.h"

#include <QPushButton>

#include "app/TPicture.h"

namespace tamboro {

// CustomizeWindowHint drops the default decorations, so the title and the close button have to be
// asked for by name.
Tkeyform::Tkeyform()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName("keyform");
  setWindowTitle("Keys");
  setFixedSize(269, 340);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // Owned by this window; with no handlers set, clicks on it do nothing.
  new TPicture(this, "Image1", QRect(8, 0, 254, 300), true);
  auto* closeButton = new QPushButton("Close", this);
  closeButton->setObjectName("closeButton");
  closeButton->setGeometry(88, 312, 89, 25);
  // The keys belong to the drums, so the button never takes the keyboard focus.
  closeButton->setFocusPolicy(Qt::NoFocus);
  connect(closeButton, &QPushButton::clicked, this, [this] { closeButtonClick(); });
}

void Tkeyform::closeButtonClick() { hide(); }

}  // namespace tamboro
