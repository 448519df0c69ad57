#pragma once
// A label of a window: fixed place and size, transparent, with a click handler. Its caption
// follows the toolkit rule that & marks a mnemonic letter and && shows one &. GUI thread only.

#include <QLabel>
#include <functional>
#include <string>

namespace tamboro {

class TLabel : public QLabel {
 public:
  TLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption);

  // Shows `caption`: a single & is dropped, && shows as one &.
  void SetCaption(const std::string& caption);

  std::function<void(TLabel* sender)> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The text a caption shows: "D&&B" shows "D&B", "&File" shows "File".
QString ShownCaption(const QString& caption);

}  // namespace tamboro
