#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>

class QCheckBox;
class QCloseEvent;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class TGaugeBar;

// The before/after comparison tool window. Its slider is the opacity of the retouched picture
// over the photograph; it reports that opacity and leaves applying it to the main window. Closing
// hides the window; it lives as long as the main window.
class TFormOpacitySelect : public QWidget {
  Q_OBJECT

 public:
  explicit TFormOpacitySelect(QWidget* parent = nullptr);

  // ---- Controls (names are the language file's keys) ----
  QFrame* Panel1;
  QFrame* Bevel1;
  TGaugeBar* GaugeBarOpacity;
  QToolButton* SpeedButtonOrig;
  QLabel* ImageArrows;
  QToolButton* SpeedButtonEdit;
  QCheckBox* CheckBoxAnimate;
  QTimer* TimerAnimation;

  // Called with the new opacity (1 to 255) whenever the slider's position changes, by the user
  // or through SetOpacity.
  std::function<void(uint8_t opacity)> OnOpacityChange;
  // The slider's position, 1 to 255.
  uint8_t Opacity() const;
  // Moves the slider, clamped to 1 to 255; a change is reported through OnOpacityChange.
  void SetOpacity(int opacity);
  // Where the animation keeps its direction (+1 up, -1 down) between runs: the main window's
  // field, bound once at start-up. Until then the window uses one of its own, starting at -1.
  void BindAnimationDirection(int& directionSign) { FAnimationDirectionSign = &directionSign; }
  int AnimationDirectionSign() const { return *FAnimationDirectionSign; }

  // Shows the window and brings it forward. The first time it opens beside the main window's
  // frame, on that window's screen (PlaceBeside); afterwards where it was last.
  void ShowBeside(const QWidget& mainWindow);

  void GaugeBarOpacityChange(TGaugeBar* Sender);
  void SpeedButtonOrigClick();
  void SpeedButtonEditClick();
  // The animation timer runs exactly while "Play animation" is ticked.
  void CheckBoxAnimateClick();
  // One animation step: the slider moves 10 in the current direction, turning at its ends.
  void TimerAnimationTimer();
  // Hides the window, stops a running animation (clearing "Play animation") and sets the slider
  // to 255, so that nothing goes on changing the main view behind a closed window.
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int FOwnDirectionSign = -1;
  bool FPlaced = false;
  int* FAnimationDirectionSign = &FOwnDirectionSign;
};
