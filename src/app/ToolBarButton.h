#pragma once
#include <QToolButton>

// A tool-bar button that never cuts its caption: whenever the caption changes it takes the
// largest font, from the window's font size down to kMinPixelSize, at which the style shows the
// caption whole under the icon. Its tool tip, its action's, shows as it stands, never as rich
// text.
class TToolBarButton : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int kMinPixelSize = 7;

  // captionFont: the window's font, the largest the caption takes.
  explicit TToolBarButton(const QFont& captionFont, QWidget* parent = nullptr);
  // Picks the font for the present caption; called by itself when its action changes, and by
  // whoever sets the caption directly.
  void FitCaption();
  // Whether the style draws the caption as it is, without an ellipsis.
  bool CaptionShownWhole() const;

 protected:
  bool event(QEvent* event) override;
  void actionEvent(QActionEvent* event) override;

 private:
  QFont FCaptionFont;
};
