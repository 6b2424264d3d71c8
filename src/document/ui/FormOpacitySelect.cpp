#include "document/ui/FormOpacitySelect.h"

#include "platform/widgets/GaugeBar.h"

TFormOpacitySelect::TFormOpacitySelect(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("FormOpacitySelect");
  setWindowTitle("Select opacity");
  setFixedSize(220, 120);
  GaugeBarOpacity = new TGaugeBar(this);
  GaugeBarOpacity->setObjectName("GaugeBarOpacity");
  GaugeBarOpacity->setGeometry(21, 27, 175, 16);
  GaugeBarOpacity->SetMax(255);
  GaugeBarOpacity->SetMin(1);
  GaugeBarOpacity->SetPosition(255);
  GaugeBarOpacity->OnChange = [this](TGaugeBar* s) { GaugeBarOpacityChange(s); };
}

uint8_t TFormOpacitySelect::Opacity() const { return static_cast<uint8_t>(GaugeBarOpacity->Position()); }

void TFormOpacitySelect::SetOpacity(int opacity) { GaugeBarOpacity->SetPosition(opacity); }

void TFormOpacitySelect::GaugeBarOpacityChange(TGaugeBar*) {
  if (OnOpacityChange) OnOpacityChange(Opacity());
}
