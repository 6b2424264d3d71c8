#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>

class TGaugeBar;

// The before/after comparison tool window. Its slider is the opacity of the retouched picture
// over the photograph; it reports that opacity and leaves applying it to the main window.
class TFormOpacitySelect : public QWidget {
  Q_OBJECT

 public:
  explicit TFormOpacitySelect(QWidget* parent = nullptr);

  TGaugeBar* GaugeBarOpacity;

  // Called with the new opacity (1 to 255) whenever the slider's position changes, by the user
  // or through SetOpacity.
  std::function<void(uint8_t opacity)> OnOpacityChange;
  // The slider's position, 1 to 255.
  uint8_t Opacity() const;
  // Moves the slider, clamped to 1 to 255; a change is reported through OnOpacityChange.
  void SetOpacity(int opacity);

  void GaugeBarOpacityChange(TGaugeBar* Sender);
};
