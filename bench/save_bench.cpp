// Saving the picture of the loading benchmark (the sample portrait enlarged to a 6000 x 4000
// JPEG, opened at its working size 1024 x 683, a square of 400 x 300 working pixels retouched) as
// a JPEG at the opened size. Without the photograph: the plain FreeImage path (ComposeForSaving,
// 32 bits, FreeImage_ConvertTo24Bits, FreeImage_Rescale with the box filter, FreeImage_Save)
// against SaveImageFile, which must write the same bytes in at most 0.8 of the plain time
// (BM_SaveFastToPlainRatio). With the photograph at full size: SaveImageFile at full detail, which
// may take at most the plain path's time (BM_FullDetailToPlainRatio), with the photograph kept,
// streamed from the decoder program as the program reads it again, or read again in this process.
// The ratios run both paths in turn. "--peak-memory" instead saves once by each path, each in a
// process of its own, and prints what the save added to the process's peak resident memory.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "decoder/DecoderPool.h"
#include "decoder/DecoderRows.h"
#include "document/FullDetail.h"
#include "image/FreeImageBitmap.h"
#include "image/ImageLoader.h"
#include "image/ImageSaver.h"
#include "image/InProcessRows.h"
#include "support/BenchSupport.h"
#include "support/ImageSaveReference.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The opened picture with a retouched square, and two output files; all removed at exit.
class TSaveCase {
 public:
  TSaveCase() {
    char name[] = "/tmp/kosmara-save-bench-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("cannot create a temporary folder");
    FFolder = std::string(name) + "/";
    const std::string& camera = CameraJpeg();
    FImage = LoadImageFile(camera);
    FPhoto = FullSize(camera);
    FBase.Assign(FImage.Bitmap);
    FBase.DrawMode = TDrawMode::dmBlend;
    FBase.CombineMode = TCombineMode::cmMerge;
    FLayer.Assign(FBase);
    FLayer.FillRectS(300, 200, 700, 500, Color32(180, 40, 70));
  }
  ~TSaveCase() {
    std::remove(Plain().c_str());
    std::remove(Fast().c_str());
    std::remove(Full().c_str());
    rmdir(FFolder.c_str());
  }
  TSaveRequest Request() const {
    return TSaveRequest{FBase, FLayer, FImage.WidthOrig, FImage.HeightOrig, FImage.Metadata};
  }
  const TBitmap32* Photo() const { return &FPhoto; }
  std::string Plain() const { return FFolder + "plain.jpg"; }
  std::string Fast() const { return FFolder + "fast.jpg"; }
  std::string Full() const { return FFolder + "full.jpg"; }
  std::string Camera() const { return CameraJpeg(); }

 private:
  // The file decoded at full size as a 32-bit bitmap, top row first.
  static TBitmap32 FullSize(const std::string& path) {
    TFreeImageBitmap dib(FreeImage_Load(FIF_JPEG, path.c_str(), 0));
    TFreeImageBitmap dib32(dib ? FreeImage_ConvertTo32Bits(dib.get()) : nullptr);
    if (!dib32) throw std::runtime_error("cannot decode the 6000 x 4000 JPEG");
    TBitmap32 photo;
    photo.SetSize(int(FreeImage_GetWidth(dib32.get())), int(FreeImage_GetHeight(dib32.get())));
    for (int y = 0; y < photo.Height(); ++y)
      std::memcpy(photo.ScanLine(y), FreeImage_GetScanLine(dib32.get(), photo.Height() - 1 - y),
                  size_t(photo.Width()) * 4);
    return photo;
  }

  std::string FFolder;
  TLoadedImage FImage;
  TBitmap32 FBase, FLayer, FPhoto;
};

const TSaveCase& Case() {
  static TSaveCase c;
  return c;
}

// How the full-detail save comes by the photograph.
enum class TPhotoSource {
  Kept,           // held whole since the opening
  DecoderStream,  // read again by the decoder program, its rows streamed (the program's path)
  InProcess,      // read again in this process, row by row
};

// The decoder programs beside this one, for the whole run.
TDecoderPool& Helpers() {
  static TDecoderPool pool(DecoderProgramBeside());
  return pool;
}

// The full-detail save with the photograph from source.
void SaveFullDetail(const TSaveCase& c, TPhotoSource source) {
  if (source == TPhotoSource::Kept) {
    SaveAtFullDetail(c.Full(), c.Request(), c.Photo());
    return;
  }
  std::unique_ptr<TPictureRows> rows;
  if (source == TPhotoSource::DecoderStream)
    rows = std::make_unique<TDecoderRows>(Helpers(), c.Camera());
  else
    rows = std::make_unique<TInProcessRows>(c.Camera());
  SaveAtFullDetail(c.Full(), c.Request(), rows.get());
}

void BM_PlainFreeImageSave(benchmark::State& state) {
  const TSaveCase& c = Case();
  for (auto _ : state) SaveImageFileReference(c.Plain(), c.Request());
}
BENCHMARK(BM_PlainFreeImageSave)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SaveImageFile(benchmark::State& state) {
  const TSaveCase& c = Case();
  for (auto _ : state) SaveImageFile(c.Fast(), c.Request());
}
BENCHMARK(BM_SaveImageFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Both paths in turn on every iteration, so that a change in the load of a shared machine falls
// on both alike; reports each path's mean time, the ratio and whether the files are identical.
void BM_SaveFastToPlainRatio(benchmark::State& state) {
  const TSaveCase& c = Case();
  TimeInTurn(
      state, "plain", [&] { SaveImageFileReference(c.Plain(), c.Request()); }, "fast",
      [&] { SaveImageFile(c.Fast(), c.Request()); });
  const std::string a = Bytes(c.Plain()), b = Bytes(c.Fast());
  state.counters["identical"] = !a.empty() && a == b;
  state.counters["bytes"] = double(b.size());
}
BENCHMARK(BM_SaveFastToPlainRatio)->Unit(benchmark::kMillisecond)->MinTime(6.0);

void BM_SaveFullDetail(benchmark::State& state) {
  const TSaveCase& c = Case();
  for (auto _ : state) SaveAtFullDetail(c.Full(), c.Request(), c.Photo());
}
BENCHMARK(BM_SaveFullDetail)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The plain path and SaveImageFile at full detail in turn on every iteration; reports each one's
// mean time, the ratio full detail / plain and the files' sizes. read_again 0: the photograph was
// kept at opening; 1: it is read again by the decoder program, as the program does, its rows
// streamed into the save; 2: read again in this process.
void BM_FullDetailToPlainRatio(benchmark::State& state) {
  const TSaveCase& c = Case();
  const auto source = TPhotoSource(state.range(0));
  if (source == TPhotoSource::DecoderStream) Helpers().StartAhead();
  TimeInTurn(
      state, "plain", [&] { SaveImageFileReference(c.Plain(), c.Request()); }, "full_detail",
      [&] { SaveFullDetail(c, source); });
  state.counters["plain_bytes"] = double(Bytes(c.Plain()).size());
  state.counters["full_detail_bytes"] = double(Bytes(c.Full()).size());
}
BENCHMARK(BM_FullDetailToPlainRatio)
    ->ArgName("read_again")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(6.0);

// What one save adds to the peak resident memory, in KB, measured in a child process of its own
// (which starts with the prepared case and nothing of an earlier save): the peak is reset to the
// resident memory (clear_refs 5) before the save and read after it.
template <class TSave>
long ExtraPeakKB(TSave save) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    ResetPeakMemory();
    const long before = StatusKB("VmRSS:");
    save();
    const long extra = StatusKB("VmHWM:") - before;
    if (write(pipeEnds[1], &extra, sizeof extra) != sizeof extra) std::_Exit(1);
    std::_Exit(0);
  }
  long extra = -1;
  if (read(pipeEnds[0], &extra, sizeof extra) != sizeof extra) extra = -1;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  waitpid(child, nullptr, 0);
  return extra;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) {
    const TSaveCase& c = Case();
    const long plain = ExtraPeakKB([&] { SaveImageFileReference(c.Plain(), c.Request()); });
    const long fast = ExtraPeakKB([&] { SaveImageFile(c.Fast(), c.Request()); });
    const long full = ExtraPeakKB([&] { SaveFullDetail(c, TPhotoSource::Kept); });
    Helpers().StartAhead();
    const long streamed = ExtraPeakKB([&] { SaveFullDetail(c, TPhotoSource::DecoderStream); });
    const long inProcess = ExtraPeakKB([&] { SaveFullDetail(c, TPhotoSource::InProcess); });
    std::printf(
        "peak resident memory a 6000 x 4000 JPEG save adds: plain path %.1f MB, SaveImageFile from the "
        "working picture %.1f MB, SaveImageFile at full detail %.1f MB with the photograph kept (the "
        "full-size photograph, %.1f MB, is held by the document before and after), %.1f MB read again "
        "by the decoder program (the program's path), %.1f MB read again in this process\n",
        plain / 1024.0, fast / 1024.0, full / 1024.0, 6000.0 * 4000 * 4 / 1048576.0, streamed / 1024.0,
        inProcess / 1024.0);
    return 0;
  }
  return RunBenchmarks(argc, argv);
}
