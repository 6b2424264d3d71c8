#include "app/ToolBarButton.h"

#include <QActionEvent>
#include <QStyleOptionToolButton>

TToolBarButton::TToolBarButton(const QFont& captionFont, QWidget* parent)
    : QToolButton(parent), FCaptionFont(captionFont) {}

bool TToolBarButton::CaptionShownWhole() const {
  QStyleOptionToolButton option;
  initStyleOption(&option);
  return option.text == text();
}

void TToolBarButton::FitCaption() {
  const int start =
      FCaptionFont.pixelSize() > 0 ? FCaptionFont.pixelSize() : QFontInfo(FCaptionFont).pixelSize();
  QFont f = FCaptionFont;
  for (int px = start; px >= kMinPixelSize; --px) {
    f.setPixelSize(px);
    setFont(f);
    if (CaptionShownWhole()) return;
  }
}

void TToolBarButton::actionEvent(QActionEvent* event) {
  QToolButton::actionEvent(event);
  if (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded) FitCaption();
}
