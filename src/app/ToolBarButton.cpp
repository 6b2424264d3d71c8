/*
 * Fits the caption by trial: FitCaption sets a font size, CaptionShownWhole measures the result as
 * the style would lay it out, and the first size that fits stays.
 */
#include "app/ToolBarButton.h"

#include <QActionEvent>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionToolButton>

#include "platform/widgets/PlainText.h"

TToolBarButton::TToolBarButton(const QFont& captionFont, QWidget* parent)
    : QToolButton(parent), FCaptionFont(captionFont) {}

bool TToolBarButton::CaptionShownWhole() const {
  // The style elides a caption line wider than the button's face inside its frame.
  QStyleOptionToolButton option;
  initStyleOption(&option);
  const QRect face = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  // A face 60 wide with a frame of 2 leaves 56 for each line.
  const int available = face.width() - 2 * frame;
  for (const QString& line : option.text.split('\n'))
    if (option.fontMetrics.horizontalAdvance(line) > available) return false;
  return true;
}

void TToolBarButton::FitCaption() {
  // A font set in points has a pixel size of -1, so its resolved size is asked for instead.
  const int start =
      FCaptionFont.pixelSize() > 0 ? FCaptionFont.pixelSize() : QFontInfo(FCaptionFont).pixelSize();
  QFont f = FCaptionFont;
  for (int px = start; px >= kMinPixelSize; --px) {
    f.setPixelSize(px);
    // The measurement reads the button's own font, so each size must be set before it is tested.
    setFont(f);
    if (CaptionShownWhole()) return;
  }
}

bool TToolBarButton::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QToolButton::event(event);
  ShowPlainToolTip(*static_cast<QHelpEvent*>(event), toolTip(), this);
  return true;
}

void TToolBarButton::actionEvent(QActionEvent* event) {
  // The base class goes first, as it takes over the action's new text, which is then measured.
  QToolButton::actionEvent(event);
  if (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded) FitCaption();
}
