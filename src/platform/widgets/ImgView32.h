#pragma once
#include <QAbstractScrollArea>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Bitmap32.h"
#include "platform/core/Geometry.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CustomLayer.h"
#include "platform/widgets/ShiftState.h"
#include "platform/widgets/TabletInput.h"

class QTabletEvent;

enum class TPaintStageKind {
  psCustom,           // calls OnPaintStage
  psBackground,       // fills the buffer with Color
  psBitmapAndLayers,  // the picture, then every visible layer in order
};

struct TPaintStage {
  TPaintStageKind Kind = TPaintStageKind::psCustom;
  int Parameter = 0;
};

// Zoomable view of a bitmap with layers. The picture is drawn at Scale with nearest-neighbour
// resampling, centred in the viewport when smaller than it and scrolled (scroll bars 17 pixels
// thick) when larger. Each repaint renders only the changed rectangles into a buffer of the
// viewport's size by running PaintStages in order, then shows those rectangles of the buffer.
//
// Coordinates: "view pixels" are viewport pixels (0, 0 at its top-left corner); "bitmap pixels"
// are pixels of Bitmap.
class TImgView32 : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using TPaintStageEvent = std::function<void(TImgView32* sender, TBitmap32& buffer, int stageNumber)>;
  using TImgMouseEvent =
      std::function<void(TImgView32* sender, TMouseButton button, TShiftState shift, int x, int y)>;
  using TImgMouseMoveEvent = std::function<void(TImgView32* sender, TShiftState shift, int x, int y)>;
  // delta: 120 per notch, positive away from the user; pos in view pixels. Returns true when the
  // turn was used; otherwise the event goes on to the parent widget. The view never scrolls by wheel.
  using TImgMouseWheelEvent =
      std::function<bool(TImgView32* sender, TShiftState shift, int delta, TPoint pos)>;
  // Returns true when the pen's event was used; otherwise the platform turns it into mouse events.
  using TImgTabletEvent = std::function<bool(TImgView32* sender, const TTabletInput& input)>;

  explicit TImgView32(QWidget* parent = nullptr);
  ~TImgView32() override;

  // The picture. Its DrawMode and MasterAlpha decide how it covers the background.
  // Call BitmapChanged() after changing it.
  TBitmap32 Bitmap;
  // Updates the scroll bars for the picture's size and repaints the whole view.
  void BitmapChanged();

  float Scale() const { return FScale; }
  // Values below 0.001 become 0.001; an equal value does nothing; otherwise repaints everything.
  void SetScale(float value);

  // Colour of the psBackground stage.
  TColor32 Color = 0xFFA0A0A4;
  // Run in order on every repaint; starts as {psBackground, psBitmapAndLayers}.
  // Call Changed() after editing it.
  std::vector<TPaintStage> PaintStages;

  // Called for psCustom stages with the buffer and the stage's index in PaintStages.
  TPaintStageEvent OnPaintStage;
  TImgMouseEvent OnMouseDown;
  TImgMouseMoveEvent OnMouseMove;
  TImgMouseEvent OnMouseUp;
  TImgMouseWheelEvent OnMouseWheel;
  // Pen events; while hand scrolling is possible (key held or a drag under way) they are left to
  // the platform, which sends them as mouse events, so the pen moves the picture as the mouse does.
  TImgTabletEvent OnTablet;

  // Hand scrolling: a drag with the middle button alone, or with the left button alone while the
  // hand key is held, scrolls the picture with the pointer. Its presses, releases and those of
  // buttons pressed during it never reach OnMouseDown and OnMouseUp; its moves reach OnMouseMove
  // without any button, so the outline follows and nothing is painted. The pointer shows an
  // open hand while the key is held, a closed one while dragging.
  void SetHandScrollKey(bool held);
  bool HandScrollKey() const { return FHandScrollKey; }
  bool HandScrolling() const { return FHandScrollButton != Qt::NoButton; }
  // Moves the picture by dx, dy view pixels to the left and up (negative: right and down), within
  // the scroll bars' ranges; nothing along an axis where the whole picture is shown.
  void ScrollBy(int dx, int dy);

  // Creates a layer on top of the others; the view owns it.
  template <class T, class... Args>
  T* AddLayer(Args&&... args) {
    auto layer = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* result = layer.get();
    FLayers.push_back(std::move(layer));
    Changed();
    return result;
  }
  // The n-th layer of kind T from the bottom (0: the lowest such layer); null when there is none.
  template <class T>
  T* Layer(int n = 0) const {
    for (const std::unique_ptr<TCustomLayer>& layer : FLayers)
      if (T* found = dynamic_cast<T*>(layer.get()); found && n-- == 0) return found;
    return nullptr;
  }

  // View point to bitmap point: trunc((p - o) * (1 / Scale)) per axis, o = the picture's top-left
  // corner in the view, 1 / Scale held as a float, truncated toward zero (so -0.5 gives 0).
  TPoint ControlToBitmap(TPoint p) const;
  // View rectangle covered by the given bitmap rectangle (whole view pixels, may reach outside
  // the viewport).
  TRect BitmapToControl(const TRect& r) const;
  // View rectangle covered by the picture.
  TRect GetBitmapRect() const;
  // Client area less scroll bars, in view pixels (left and top 0).
  TRect GetViewportRect() const;
  // Whether the whole picture, drawn at scale, fits the view without scroll bars.
  bool PictureFitsAt(float scale) const;

  // Change reports: Changed() repaints the whole view, Changed(rect) one rectangle in view pixels.
  // Between BeginUpdate and EndUpdate they are collected and sent by the last EndUpdate.
  void Changed();
  void Changed(const TRect& viewRect);
  void BeginUpdate();
  void EndUpdate();

  // The render buffer (viewport size, view pixels). Between repaints it holds what is shown in
  // the rectangles repainted last.
  const TBitmap32& Buffer() const { return FBuffer; }
  // Bounding rectangle of the area being repainted, for stages and layers that want to limit
  // their work; the whole viewport outside a repaint.
  TRect PaintRect() const;
  // Buffer pixels rendered by the built-in stages since the view was made (for profiling and tests).
  uint64_t RenderedPixels() const { return FRenderedPixels; }

  // Draws src into buffer over the view area of loc (bitmap pixels of the picture when scaled,
  // view pixels otherwise), limited to clip, through src.DrawNearest: so by src's draw mode,
  // combine mode and master alpha. View pixel p shows the source pixel under ControlToBitmap(p).
  void DrawBitmap(TBitmap32& buffer, const TBitmap32& src, const TFloatRect& loc, bool scaled,
                  const TRect& clip) const;

 signals:
  // SetScale took a new value (scroll bars already updated).
  void ScaleChanged();
  // BitmapChanged was called: the picture may have a new size and new pixels.
  void PictureChanged();
  // The view took a new size (scroll bars already updated): a picture smaller than it may have
  // moved.
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // A press that starts hand scrolling, or comes during it: true when it is taken here.
  bool HandScrollPress(QMouseEvent* event);
  bool HandScrollRelease(QMouseEvent* event);
  void ShowHandCursor();
  bool TabletEvent(QTabletEvent* event);
  // Picture size in view pixels: the number of view columns (rows) whose bitmap column (row)
  // lies inside the bitmap.
  int ScaledSize(int bitmapSize) const { return ScaledSize(bitmapSize, FScale); }
  static int ScaledSize(int bitmapSize, float scale);
  TPoint Origin() const;
  void UpdateScrollBars();
  void RenderRects(std::span<const TRect> rects);

  float FScale = 1.0f;
  int FUpdateCount = 0;
  bool FPendingAll = false;
  std::vector<TRect> FPending;
  std::vector<std::unique_ptr<TCustomLayer>> FLayers;
  TBitmap32 FBuffer;
  TRect FPaintRect;
  bool FPainting = false;
  uint64_t FRenderedPixels = 0;
  bool FHandScrollKey = false;
  Qt::MouseButton FHandScrollButton = Qt::NoButton;
  Qt::MouseButtons FSwallowed;  // pressed during hand scrolling; their releases are swallowed too
  QPoint FHandScrollLast;
};
