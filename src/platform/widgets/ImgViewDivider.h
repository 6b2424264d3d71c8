#pragma once
#include <QObject>

class TBitmapLayer;
class TDividerLayer;
class TImgView32;

// A draggable before/after divider inside one TImgView32: left of it the view's own picture
// shows, right of it the given bitmap layer (its Clip is set to the view's part right of the
// divider). The divider keeps its share of the viewport's width when the view is resized.
//
// A left press within GripDistance view pixels of the line drags it: that press, the moves while
// it is held and its release never reach the view's mouse handlers. Elsewhere the view gets its
// events as before. Near the line the pointer shows a horizontal resize cursor.
class TImgViewDivider : public QObject {
  Q_OBJECT

 public:
  static constexpr int GripDistance = 4;

  // The layer belongs to the view and must outlive this object's active time.
  TImgViewDivider(TImgView32& view, TBitmapLayer& layer);

  bool Active() const { return FActive; }
  // Shows the divider (the layer clipped) or hides it (the layer everywhere again).
  void SetActive(bool active);
  // The divider's column in view pixels.
  int X() const;
  // Places the divider at a share of the viewport's width (0 .. 1, clamped); 0.5 at first.
  void SetShare(double share);
  bool Dragging() const { return FDragging; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();
  void ShowGripCursor(bool near);

  TImgView32& FView;
  TBitmapLayer& FLayer;
  TDividerLayer* FLine = nullptr;
  double FShare = 0.5;
  bool FActive = false;
  bool FDragging = false;
  bool FGripCursor = false;
};
