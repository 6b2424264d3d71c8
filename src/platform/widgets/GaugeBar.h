#pragma once
#include <QWidget>
#include <functional>

// Horizontal slider with an integer position between Min and Max, a patterned track and a
// handle with a grip. Arrow keys and the wheel move by SmallChange; Page Up/Down and clicks on
// the track beside the handle move by LargeChange; Home/End go to Min/Max; the handle drags.
class TGaugeBar : public QWidget {
  Q_OBJECT

 public:
  explicit TGaugeBar(QWidget* parent = nullptr);

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  // A Min above Max raises Max to it (and a Max below Min lowers Min); the position is clamped.
  void SetMin(int value);
  void SetMax(int value);
  // Clamped to [Min, Max]; fires OnChange only when the position changes.
  void SetPosition(int value);
  // Clamped like SetPosition, but never fires OnChange: for showing a stored value without
  // running what a user's move would run.
  void SetPositionQuietly(int value);

  int SmallChange = 1;
  int LargeChange = 1;
  std::function<void(TGaugeBar* sender)> OnChange;

  QSize sizeHint() const override;

 signals:
  // The position changed, by any of the setters, the keys or the mouse: for what shows it. Sent
  // before OnChange runs.
  void PositionChanged(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRect HandleRect() const;
  int PositionAt(int handleLeft) const;

  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FDragOffset = -1;  // pointer x minus handle left while dragging, -1 otherwise
  int FWheelRest = 0;    // wheel delta not yet turned into steps
};
