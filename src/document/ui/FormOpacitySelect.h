#pragma once
#include <QWidget>

class TGaugeBar;
class TBitmapLayer;

// The before/after comparison tool window: its slider is the opacity of the main window's
// drawing layer over the photograph.
class TFormOpacitySelect : public QWidget {
  Q_OBJECT

 public:
  explicit TFormOpacitySelect(QWidget* parent = nullptr);

  TGaugeBar* GaugeBarOpacity;
  // The main window's drawing layer, whose bitmap's master alpha follows the slider.
  TBitmapLayer* DrawLayer = nullptr;

  void GaugeBarOpacityChange(TGaugeBar* Sender);
};
