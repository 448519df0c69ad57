#include "app/Tdebugwin.h"

#include <QTextCursor>
#include <QVBoxLayout>

namespace tamboro {

Tdebugwin::Tdebugwin() : output_(new QPlainTextEdit(this)) {
  setObjectName("debugwin");
  setWindowTitle("debugwin");
  resize(793, 290);
  output_->setObjectName("output");
  output_->setReadOnly(true);
  output_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(output_);
}

void Tdebugwin::LogLine(const QString& text) {
  // A cursor of its own inserts without moving the view, as appending through the box would.
  QTextCursor cursor(output_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(lineCount_ == 0 ? text : QStringLiteral("\n") + text);
  ++lineCount_;
}

QStringList Tdebugwin::Lines() const {
  if (lineCount_ == 0) return {};
  return output_->toPlainText().split(u'\n');
}

}  // namespace tamboro
