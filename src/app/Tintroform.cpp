/*
 * Builds the frameless intro dialog, turns its slogans on a timer and closes it with accept().
 * Clicks on the picture and on the slogan line come in through OnClick, while keys and clicks that
 * reach the dialog itself come in through its event handlers. The timer starts in the constructor
 * and calls payofftimerTimer, which shares sloganIndex_ with nothing else.
 */
#include "app/Tintroform.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>

#include "app/TLabel.h"
#include "app/TPicture.h"

namespace tamboro {
namespace {

constexpr const char* kWebAddress = "www.quorvane.com";
constexpr const char* kMailAddress = "tamboro@quorvane.com";

TLabel* WhiteLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& text,
                   int pixelSize) {
  // The parent owns the label, so callers may drop the returned pointer.
  auto* label = new TLabel(parent, name, geometry, text);
  QFont font("Liberation Sans");
  font.setPixelSize(pixelSize);
  font.setBold(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  return label;
}

}  // namespace

const char* const Tintroform::kSlogans[kSloganCount] = {
    "Turns a boring PC into a Drum Machine",
    "Now any Tambobreak can be a Jam Battle!",
    "Lay phat Beats with your mad Typing Skillz",
    "The best waste of time since Minesweeper",
    "Can you master the Technique?",
    kWebAddress,
    kMailAddress,
};

Tintroform::Tintroform()
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      introImg_(new TPicture(this, "introImg", QRect(10, 10, 300, 260), true)) {
  setObjectName("introform");
  setFixedSize(320, 280);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  introImg_->OnClick = [this](TPicture*) { introImgClick(); };
  // Made after the picture and so stacked above it, which lets the white text show on the artwork.
  WhiteLabel(this, "Label1", QRect(24, 226, 71, 14), "Version 1.0.1", 11);
  WhiteLabel(this, "Label2", QRect(24, 243, 71, 14), "October 2006", 11);
  // The web address stands until the first tick, which shows slogan 0 after 3 seconds; the address
  // returns as slogan 5 on the sixth tick, at 18 seconds.
  payoff_ = WhiteLabel(this, "payoff", QRect(8, 187, 305, 22), kWebAddress, 13);
  payoff_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  payoff_->OnClick = [this](TLabel*) { introImgClick(); };
  payofftimer_ = new QTimer(this);
  payofftimer_->setObjectName("payofftimer");
  payofftimer_->setInterval(3000);
  connect(payofftimer_, &QTimer::timeout, this, [this] { payofftimerTimer(); });
  payofftimer_->start();
}

void Tintroform::introImgClick() { accept(); }

void Tintroform::payofftimerTimer() {
  payoff_->setText(kSlogans[sloganIndex_]);
  // Wraps from 6 back to 0, so the index stays within kSlogans.
  sloganIndex_ = (sloganIndex_ + 1) % kSloganCount;
}

// QDialog's own handler is not called, so Escape accepts as well instead of rejecting.
void Tintroform::keyPressEvent(QKeyEvent*) { accept(); }

void Tintroform::mousePressEvent(QMouseEvent*) {}

void Tintroform::mouseReleaseEvent(QMouseEvent* event) {
  // A click, as on the picture and the slogan line, is the left button only.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    introImgClick();
}

// Centred on the desktop by the window's real frame. The dialog's own placement guesses a
// frame size that a window without a border does not have.
void Tintroform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example on restoring a minimized window,
  // and must not move the window again.
  if (event->spontaneous()) return;
  if (const QScreen* desktop = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(desktop->availableGeometry().center());
    move(frame.topLeft());
  }
}

// Shape1: the toolkit's default rectangle, a black outline round a white fill, under
// everything else.
void Tintroform::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  // The outline is one pixel wider than the size given: 319 by 279 here fills 320 by 280, while
  // the full size would lose the right and bottom lines.
  painter.drawRect(0, 0, width() - 1, height() - 1);
}

}  // namespace tamboro
