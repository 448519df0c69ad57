#pragma once
// The log window: collects the lines the kit loader writes at start-up in a hidden text box.
// No command shows it; the lines live as long as the process. GUI thread only.

#include <QPlainTextEdit>
#include <QWidget>

namespace tamboro {

class Tdebugwin : public QWidget {
 public:
  Tdebugwin();

  // Appends `text` as the new last line; the window is neither shown nor scrolled.
  void LogLine(const QString& text);

  QStringList Lines() const;

 private:
  QPlainTextEdit* output_;
  int lineCount_ = 0;
};

}  // namespace tamboro
