#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>

#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ImgView32.h"

namespace {

// Widgets need an application; the benchmarks share one on the offscreen platform.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "imgview_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
}

// A 1024 x 768 photograph-like picture (opaque) and a drawing layer over it as the main window
// has them: the layer a copy of the picture, blended at the comparison opacity.
void FillPicture(TBitmap32& b) {
  b.SetSize(1024, 768);
  uint32_t seed = 12345;
  for (int i = 0; i < 1024 * 768; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b.Bits()[i] = seed | 0xFF000000u;
  }
}

// Renders the whole 1024 x 768 viewport; range(0) is the view scale in percent, range(1) the
// drawing layer's master alpha.
void BM_RenderFullView(benchmark::State& state) {
  EnsureApp();
  TImgView32 view;
  view.resize(1024, 768);
  FillPicture(view.Bitmap);
  auto* layer = view.AddLayer<TBitmapLayer>();
  layer->Bitmap().Assign(view.Bitmap);
  layer->Bitmap().DrawMode = TDrawMode::dmBlend;
  layer->Bitmap().CombineMode = TCombineMode::cmMerge;
  layer->Bitmap().MasterAlpha = uint8_t(state.range(1));
  layer->Location = {0, 0, 1024, 768};
  layer->Scaled = true;
  view.SetScale(float(state.range(0)) / 100.0f);
  view.BitmapChanged();
  view.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    view.Changed();
    view.viewport()->repaint();
    benchmark::DoNotOptimize(view.Buffer().Bits());
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_RenderFullView)
    ->ArgNames({"scale%", "master"})
    ->Args({100, 255})
    ->Args({100, 128})
    ->Args({75, 128})
    ->Args({200, 128})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
