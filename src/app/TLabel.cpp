/*
 * A label that puts each caption through ShownCaption, in the constructor and in SetCaption, and
 * turns a left release inside its rectangle into OnClick.
 */
#include "app/TLabel.h"

#include <QMouseEvent>

namespace tamboro {

QString ShownCaption(const QString& caption) {
  QString shown;
  shown.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      // Pairs are taken from the left: "&&&A" gives "&A", and a lone & at the end is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == u'&') {
        shown += u'&';
        ++i;
      }
      continue;
    }
    shown += caption[i];
  }
  return shown;
}

TLabel::TLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption)
    : QLabel(ShownCaption(caption), parent) {
  setObjectName(name);
  setGeometry(geometry);
  setAttribute(Qt::WA_TranslucentBackground);
  // Keeps Qt from reading a caption with tags as rich text.
  setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const std::string& caption) {
  setText(ShownCaption(QString::fromStdString(caption)));
}

void TLabel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    OnClick(this);
}

}  // namespace tamboro
