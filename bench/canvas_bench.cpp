// One make-up spot through the main window, as a pointer move paints it: TFormMain::PaintSpotAt
// (gathering, the kernel, the change report) and the repaint of the view that follows; and a
// repaint of the whole picture area in the single view and in the before-and-after modes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "image/InProcessSource.h"
#include "paint/Brush.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "support/PictureFiles.h"
#include "support/ProgramFolder.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "canvas_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
}

// The program started in a folder of its own (no settings or history files of a real run are
// touched), its window shown, with the sample portrait at working size; the windows go before the
// folder.
class TPortraitWindow {
 public:
  TPortraitWindow() { SampleWorkingPortrait().SaveToFile(FFolder.File("portrait.bmp")); }
  // Shows the window and opens the portrait; false when it did not open.
  bool Open() {
    FWindows = std::make_unique<TKosmaraWindows>(FSource, FFolder.Path());
    Form().show();
    QCoreApplication::processEvents();
    return Form().OpenImage(FFolder.File("portrait.bmp"));
  }
  TFormMain& Form() const { return *FWindows->FormMain(); }

 private:
  TProgramFolder FFolder;
  TInProcessSource FSource;
  std::unique_ptr<TKosmaraWindows> FWindows;
};

// Spots of radius 150 (spot size 300) along a stroke of 20 pointer positions 6 view pixels apart
// over the face (bitmap pixels near (450, 300)); every 20 spots the drawing layer starts afresh
// (outside the timing). range(0) is the zoom position. The counter "rendered" is the number of view
// pixels rendered per spot: the spot's square only (300 x 300 at zoom 0, about 600 x 600 at zoom 30).
void BM_SpotAndRepaint150(benchmark::State& state) {
  EnsureApp();
  TPortraitWindow window;
  {
    if (!window.Open()) {
      state.SkipWithError("the portrait did not open");
      return;
    }
    TFormMain& f = window.Form();
    // A lipstick-like product without gloss: weight 3, alpha 170, intensity 50.
    TBrush& brush = EditBrush(&f);
    brush.Color = 0x003A1EC4;
    brush.Alpha = 170;
    brush.Weight = 3;
    brush.Gloss = 0;
    Slider(&f, "GaugeBarSpotIntensity")->SetPosition(50);
    Slider(&f, "GaugeBarSpotSize")->SetPosition(300);
    const bool zoomed = state.range(0) != 0;
    Slider(&f, "GaugeBarZoom")->SetPosition(int(state.range(0)));
    TImgView32* view = View(&f);
    view->horizontalScrollBar()->setValue(zoomed ? 560 : 0);
    view->verticalScrollBar()->setValue(zoomed ? 330 : 0);
    QCoreApplication::processEvents();
    const int x0 = zoomed ? 340 : 400, y0 = zoomed ? 330 : 300;

    const uint64_t before = view->RenderedPixels();
    int i = 0;
    for (auto _ : state) {
      f.PaintSpotAt(x0 + 6 * i, y0 + (i % 5), true);
      QCoreApplication::processEvents();
      if (++i == 20) {
        state.PauseTiming();
        i = 0;
        DrawingLayer(&f)->Bitmap().AssignPixels(f.Document().Bmp32ORIG);
        state.ResumeTiming();
      }
    }
    state.counters["rendered"] =
        benchmark::Counter(double(view->RenderedPixels() - before), benchmark::Counter::kAvgIterations);
    f.hide();
  }
}
BENCHMARK(BM_SpotAndRepaint150)->ArgName("zoom")->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

// A repaint of the whole picture area of the main window, as a scroll or zoom makes it, with the
// sample portrait at zoom 0. range(0): 0 the single view, 1 side by side (Y), 2 the divider
// (Shift+Y). range(1): 0 the area is 1024 x 768 view pixels, shared by both views side by side;
// 1 each view of side by side is 1024 x 768 on its own (the window twice as wide). The counter
// "rendered" is the view pixels rendered per repaint.
void BM_RepaintWholeView(benchmark::State& state) {
  EnsureApp();
  TPortraitWindow window;
  {
    if (!window.Open()) {
      state.SkipWithError("the portrait did not open");
      return;
    }
    TFormMain& f = window.Form();
    const auto mode = TFormMain::TViewMode(state.range(0));
    const bool eachFull = state.range(1) != 0 && mode == TFormMain::TViewMode::SideBySide;
    f.SetViewMode(mode);
    // The window grows until the work view (and the photograph's view) show 1024 x 768.
    for (int round = 0; round < 4; ++round) {
      QCoreApplication::processEvents();
      const QSize have = View(&f)->viewport()->size();
      const bool shared = mode == TFormMain::TViewMode::SideBySide;  // a wider window widens both views
      const int wanted = eachFull || !shared ? 1024 : 512;
      f.resize(f.width() + (shared ? 2 : 1) * (wanted - have.width()), f.height() + 768 - have.height());
    }
    QCoreApplication::processEvents();
    std::vector<TImgView32*> views{View(&f)};
    if (mode == TFormMain::TViewMode::SideBySide) views.push_back(PhotographView(&f));
    uint64_t before = 0;
    for (TImgView32* v : views) before += v->RenderedPixels();
    for (auto _ : state) {
      for (TImgView32* v : views) {
        v->Changed();
        v->viewport()->repaint();
      }
    }
    uint64_t after = 0;
    for (TImgView32* v : views) after += v->RenderedPixels();
    state.counters["rendered"] =
        benchmark::Counter(double(after - before), benchmark::Counter::kAvgIterations);
    state.counters["width"] = views[0]->viewport()->width();
    state.counters["height"] = views[0]->viewport()->height();
    f.hide();
  }
}
BENCHMARK(BM_RepaintWholeView)
    ->ArgNames({"mode", "eachFull"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
