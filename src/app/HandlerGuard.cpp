#include "app/HandlerGuard.h"

#include <QApplication>
#include <QMessageBox>

namespace tamboro {

void ShowErrorBox(QWidget* parent, const char* message) {
  QMessageBox::critical(parent, QApplication::applicationName(), QString::fromUtf8(message));
}

}  // namespace tamboro
