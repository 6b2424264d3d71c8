#include "decoder/DecoderJob.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "decoder/DecoderProtocol.h"
#include "decoder/DecoderRows.h"
#include "image/FreeImageBitmap.h"
#include "image/ReaderGuards.h"
#include "support/BitmapCompare.h"
#include "support/ExifJpeg.h"
#include "support/KeepPhoto.h"
#include "support/PhoneSamples.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/TableCases.h"

namespace {

const std::string kHelper = KOSMARA_BIN_DIR "/kosmara-decode";
// The test helper: the decoder program built with its misbehaviours (decoder/Misbehaviour.h).
const std::string kMisbehaving = KOSMARA_BIN_DIR "/kosmara-decode-misbehave";

// Sanitizer builds of the helper run without the system-call filter.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHelperFiltered = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHelperFiltered = false;
#else
constexpr bool kHelperFiltered = true;
#endif
#else
constexpr bool kHelperFiltered = true;
#endif

// Whether the process of pid (opened as a pidfd before) ends within milliseconds.
bool EndsWithin(const TFd& pidFd, int milliseconds) {
  pollfd ended{pidFd.Get(), POLLIN, 0};
  return ::poll(&ended, 1, milliseconds) == 1;
}

TFd PidFd(pid_t pid) { return TFd(int(::syscall(SYS_pidfd_open, pid, 0))); }

// The limits as they were, back after each test; a pool of the shipped helper.
class DecoderTest : public ::testing::Test {
 protected:
  void TearDown() override { DecoderLimits() = FSaved; }
  TDecoderLimits FSaved = DecoderLimits();
  TDecoderPool Pool{kHelper};
};

TDecoderFailure FailureOf(TDecoderJob& process, std::string* message = nullptr) {
  try {
    process.Wait();
  } catch (const EDecoderProcess& e) {
    if (message) *message = e.what();
    return e.Failure();
  }
  ADD_FAILURE() << "the decoder gave a picture";
  return TDecoderFailure::Missing;
}

// ----- the same picture as in this process ------------------------------------------------------

struct TPictureCase {
  const char* Name;
  std::function<std::string(const TSandbox&)> Write;
  bool Reduce;
};

void PrintTo(const TPictureCase& c, std::ostream* os) { *os << c.Name; }

std::string Saved(const TSandbox& box, FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const char* name,
                  int flags = 0) {
  return SavePicture(dib, fif, box.File(name), flags);
}

// Photographs red on the left and blue on the right, stored sideways with the EXIF orientation
// that turns them upright.
std::string RotatedJpeg(const TSandbox& box) {
  TFreeImageBitmap dib(FreeImage_Allocate(64, 32, 24));
  for (unsigned y = 0; y < 32; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib.get(), y);
    for (unsigned x = 0; x < 64; ++x) {
      line[3 * x + 0] = x < 32 ? 0 : 255;
      line[3 * x + 2] = x < 32 ? 255 : 0;
    }
  }
  const std::string plain = FileBytes(SavePicture(dib.get(), FIF_JPEG, box.File("plain.jpg"), 95));
  return box.Write("rotated.jpg", WithOrientation(plain, 6));
}

class SamePixelsTest : public DecoderTest, public ::testing::WithParamInterface<TPictureCase> {};

// Every decoder FreeImage runs for the offered formats works under the helper's filter and gives
// the pixels, sizes and metadata of the decoding in this process.
TEST_P(SamePixelsTest, AsInThisProcess) {
  TSandbox box;
  TKeepPhoto keep;
  const std::string path = GetParam().Write(box);
  const bool reduce = GetParam().Reduce;
  const TLoadedImage expected = reduce ? LoadImageFile(path) : LoadImageFileAsStored(path);
  TDecoderJob process(Pool, path, {.Reduce = reduce, .KeepPhoto = true});
  const TLoadedImage actual = process.Wait();
  EXPECT_EQ(expected.WidthOrig, actual.WidthOrig);
  EXPECT_EQ(expected.HeightOrig, actual.HeightOrig);
  EXPECT_EQ(expected.SpotScale, actual.SpotScale);
  EXPECT_EQ(expected.Metadata.Exif, actual.Metadata.Exif);
  EXPECT_EQ(expected.Metadata.IccProfile, actual.Metadata.IccProfile);
  EXPECT_TRUE(expected.Metadata.ChromaSampling == actual.Metadata.ChromaSampling);
  ExpectSameBitmap(expected.Bitmap, actual.Bitmap);
  // The full-size picture comes through the shared memory, taken over where it lies.
  ASSERT_EQ(bool(expected.Photo), bool(actual.Photo));
  if (expected.Photo) {
    ExpectSameBitmap(*expected.Photo, *actual.Photo);
    EXPECT_TRUE(actual.Photo->PixelsAdopted());
  }
  EXPECT_TRUE(actual.Bitmap.PixelsAdopted());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SamePixelsTest,
    ::testing::Values(
        TPictureCase{"SamplePortrait", [](const TSandbox&) { return DataDir() + "portrait.png"; }, true},
        TPictureCase{"ExifRotatedJpeg", RotatedJpeg, true},
        TPictureCase{"LargeJpegReduced",
                     [](const TSandbox& b) {
                       TFreeImageBitmap photo = SamplePhoto(3001, 1999);
                       return Saved(b, photo.get(), FIF_JPEG, "large.jpg", 90);
                     },
                     true},
        TPictureCase{"BmpAtStoredSize",
                     [](const TSandbox& b) {
                       TFreeImageBitmap photo = SamplePhoto(1500, 300);
                       return Saved(b, photo.get(), FIF_BMP, "wide.bmp");
                     },
                     false},
        TPictureCase{"RgbaTiff16",
                     [](const TSandbox& b) {
                       TFreeImageBitmap dib(FreeImage_AllocateT(FIT_RGBA16, 5, 3));
                       return Saved(b, dib.get(), FIF_TIFF, "deep.tif");
                     },
                     true},
        TPictureCase{"PgmAscii",
                     [](const TSandbox& b) {
                       TFreeImageBitmap grey(FreeImage_ConvertToGreyscale(Gradient(300, 200).get()));
                       return Saved(b, grey.get(), FIF_PGM, "grey.pgm", PNM_SAVE_ASCII);
                     },
                     true},
        TPictureCase{"TgaRunLength",
                     [](const TSandbox& b) {
                       TFreeImageBitmap g = Gradient(90, 70);
                       return Saved(b, g.get(), FIF_TARGA, "pic.tga", TARGA_SAVE_RLE);
                     },
                     true},
        TPictureCase{"Icon",
                     [](const TSandbox& b) {
                       TFreeImageBitmap g = Gradient(32, 32);
                       return Saved(b, g.get(), FIF_ICO, "pic.ico");
                     },
                     true},
        TPictureCase{"Png",
                     [](const TSandbox& b) { return Saved(b, Gradient(70, 50).get(), FIF_PNG, "pic.png"); },
                     true},
        // Decoded from the copy in memory without the block, not through the descriptor.
        TPictureCase{"JpegWithLoopingExif",
                     [](const TSandbox& b) {
                       const std::string plain =
                           FileBytes(Saved(b, SamplePhoto(40, 30).get(), FIF_JPEG, "plain.jpg", 90));
                       return b.Write("exif.jpg", WithExifBlock(plain, ExifTiff({}, 8)));
                     },
                     true},
        // HEVC, AV1 and WebP decoders under the filter, which lets no thread start.
        TPictureCase{"Heic",
                     [](const TSandbox& b) { return WritePhoneSample(b, "heic-lossless", "phone.heic"); },
                     true},
        TPictureCase{
            "HeicTurnedByItsContainer",
            [](const TSandbox& b) { return WritePhoneSample(b, "heic-irot-quarter-turn", "turned.heic"); },
            true},
        TPictureCase{"HeicReduced",
                     [](const TSandbox& b) { return WritePhoneSample(b, "heic-1200x900", "large.heic"); },
                     true},
        TPictureCase{"AvifReduced",
                     [](const TSandbox& b) { return WritePhoneSample(b, "avif-1200x900", "large.avif"); },
                     true},
        TPictureCase{
            "WebpWithExifOrientation",
            [](const TSandbox& b) { return WritePhoneSample(b, "webp-exif-orientation-6", "turned.webp"); },
            true},
        TPictureCase{
            "WebpWithTransparency",
            [](const TSandbox& b) { return WritePhoneSample(b, "webp-lossless-alpha", "alpha.webp"); },
            false},
        // Lossy at 512 pixels' width or more, where libwebp would decode on a thread of its own.
        TPictureCase{"WebpLossyReduced",
                     [](const TSandbox& b) { return WritePhoneSample(b, "webp-1200x900", "large.webp"); },
                     true}),
    CaseName);

// ----- refusals, failures and limits -------------------------------------------------------------

// The helper refuses the picture of path as this process does: the same kind and text.
void ExpectRefusalAsInThisProcess(const std::string& path, TImageLoadError kind) {
  std::string expected;
  try {
    LoadImageFile(path);
  } catch (const EImageLoad& e) {
    expected = e.what();
  }
  TDecoderPool pool(kHelper);
  TDecoderJob process(pool, path);
  try {
    process.Wait();
    ADD_FAILURE() << "a picture came back";
  } catch (const EDecoderProcess& e) {
    ADD_FAILURE() << e.what();
  } catch (const EImageLoad& e) {
    EXPECT_EQ(kind, e.Kind());
    EXPECT_EQ(expected, e.what());
  }
}

TEST_F(DecoderTest, RefusalComesBackAsInThisProcess) {
  TSandbox box;
  // A Targa that ends within its header.
  ExpectRefusalAsInThisProcess(box.Write("cut.tga", std::string("\x00\x00\x02\x00", 4)),
                               TImageLoadError::Truncated);
}

// Phone pictures refused in the helper: from the declared size, and by the HEVC decoder.
TEST_F(DecoderTest, PhonePictureRefusalsComeBackAsInThisProcess) {
  TSandbox box;
  std::string damaged = PhoneSampleBytes("heic-lossless");
  damaged.replace(damaged.find("mdat") + 4, 4, std::string("\0\0\0\x02", 4));
  const std::pair<std::string, TImageLoadError> cases[] = {
      {WritePhoneSample(box, "heic-ispe-20000x20000", "huge.heic"), TImageLoadError::TooLarge},
      {box.Write("damaged.heic", damaged), TImageLoadError::DecodeFailed},
      {WritePhoneSample(box, "webp-cut", "cut.webp"), TImageLoadError::Truncated}};
  for (const auto& [path, kind] : cases) {
    SCOPED_TRACE(path);
    ExpectRefusalAsInThisProcess(path, kind);
  }
}

// The checks before decoding run in the helper too: the caps on scans and on pixels times scans,
// and the largest side of a picture kept at its stored size, refused from the header.
TEST_F(DecoderTest, HelperRefusesWhatTheReaderGuardsRefuse) {
  TSandbox box;
  const std::string jpeg = FileBytes(
      SavePicture(SamplePhoto(64, 48).get(), FIF_JPEG, box.File("whole.jpg"), JPEG_PROGRESSIVE | 90));
  const std::string scans = box.Write("scans.jpg", WithScans(jpeg, 501));
  const std::string wide = SavePicture(Gradient(1025, 2).get(), FIF_BMP, box.File("wide.bmp"));
  const auto refusal = [](TDecoderJob&& process) -> std::optional<TImageLoadError> {
    try {
      process.Wait();
    } catch (const EDecoderProcess& e) {
      ADD_FAILURE() << e.what();
    } catch (const EImageLoad& e) {
      return e.Kind();
    }
    return std::nullopt;
  };
  EXPECT_EQ(TImageLoadError::DecodeFailed, refusal(TDecoderJob(Pool, scans)));
  const std::string slow = box.Write("slow.jpg", DeclaringSize(WithScans(jpeg, 45), 6000, 4000));
  EXPECT_EQ(TImageLoadError::DecodeFailed, refusal(TDecoderJob(Pool, slow)));
  EXPECT_EQ(TImageLoadError::TooLarge, refusal(TDecoderJob(Pool, wide, {.Reduce = false, .MaxSide = 1024})));
  EXPECT_EQ(std::nullopt, refusal(TDecoderJob(Pool, wide, {.Reduce = false, .MaxSide = 1025})));
}

// ----- the helper started ahead of its job ---------------------------------------------------------

TLoadedImage Portrait(TDecoderPool& pool) { return TDecoderJob(pool, DataDir() + "portrait.png").Wait(); }

// Each job takes the helper waiting for it and starts the next one: a product picture at once, a
// photograph when its job is over.
TEST_F(DecoderTest, EachJobTakesTheWaitingHelperAndStartsTheNext) {
  for (const bool photograph : {false, true}) {
    Pool.StartAhead();
    const pid_t waiting = Pool.WaitingPid();
    ASSERT_GT(waiting, 0);
    TDecoderJob process(Pool, DataDir() + "portrait.png", {.Reduce = photograph, .MaxSide = 1024});
    EXPECT_EQ(waiting, process.Pid());
    EXPECT_EQ(photograph, Pool.WaitingPid() == -1) << photograph;
    EXPECT_EQ(512, process.Wait().Bitmap.Height());
    EXPECT_GT(Pool.WaitingPid(), 0);
    EXPECT_NE(waiting, Pool.WaitingPid());
  }
}

TEST_F(DecoderTest, HelperKilledWhileWaitingIsReplaced) {
  Pool.StartAhead();
  const pid_t waiting = Pool.WaitingPid();
  ASSERT_GT(waiting, 0);
  const TFd pidFd(int(::syscall(SYS_pidfd_open, waiting, 0)));
  ASSERT_EQ(0, ::kill(waiting, SIGKILL));
  pollfd ended{pidFd.Get(), POLLIN, 0};
  ASSERT_EQ(1, ::poll(&ended, 1, 10000));
  EXPECT_EQ(512, Portrait(Pool).Bitmap.Height());
  // Killed at the very moment the job is sent: it cannot take it, one started then does.
  Pool.StartAhead();
  ASSERT_EQ(0, ::kill(Pool.WaitingPid(), SIGKILL));
  try {
    EXPECT_EQ(512, Portrait(Pool).Bitmap.Height());
  } catch (const EDecoderProcess& e) {
    EXPECT_EQ(TDecoderFailure::Crashed, e.Failure()) << e.what();
  }
  EXPECT_EQ(512, Portrait(Pool).Bitmap.Height());
}

// One job per process: a job that crashed, hung or ran out of memory leaves nothing behind for
// the next.
TEST_F(DecoderTest, JobAfterAFailedJobWorks) {
  DecoderLimits().CpuSeconds = 1;
  DecoderLimits().MarginBytes = uint64_t(32) << 20;
  for (const char* action : {"open", "hang", "allocate"}) {
    TDecoderPool misbehaving(kMisbehaving, action);
    TDecoderJob failing(misbehaving, DataDir() + "portrait.png");
    EXPECT_NE(TDecoderFailure::Missing, FailureOf(failing)) << action;
    DecoderLimits() = FSaved;
    EXPECT_EQ(512, Portrait(Pool).Bitmap.Height()) << action;
    DecoderLimits().CpuSeconds = 1;
    DecoderLimits().MarginBytes = uint64_t(32) << 20;
  }
}

// Helpers end with the thread that started them, so they are all started from one that lasts: the
// helper started for the next job outlives the thread whose job started it (a product picture's at
// once, a photograph's when the job is over).
TEST_F(DecoderTest, HelperStartedAheadOutlivesTheThreadOfTheJob) {
  for (const bool photograph : {false, true}) {
    std::thread([&] {
      TDecoderJob(Pool, DataDir() + "portrait.png", {.Reduce = photograph, .MaxSide = 1024}).Wait();
    }).join();
    const pid_t waiting = Pool.WaitingPid();
    ASSERT_GT(waiting, 0);
    EXPECT_FALSE(EndsWithin(PidFd(waiting), 300)) << photograph;
    TDecoderJob next(Pool, DataDir() + "portrait.png");
    EXPECT_EQ(waiting, next.Pid()) << photograph;
  }
}

// A program killed while a helper decodes for it and another waits for its next job: neither
// helper runs on (the busy one would spin until its processor-time limit).
TEST_F(DecoderTest, HelpersEndWithTheProgram) {
  int out[2];
  ASSERT_EQ(0, ::pipe2(out, O_CLOEXEC));
  const TFd read(out[0]), write(out[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write.Get(), 1);
  const std::string program = KOSMARA_BIN_DIR "/kosmara-decoder-parent", picture = DataDir() + "portrait.png";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(kMisbehaving.c_str()),
                  const_cast<char*>(picture.c_str()), nullptr};
  pid_t parent = -1;
  ASSERT_EQ(0, posix_spawn(&parent, program.c_str(), &actions, nullptr, argv, environ));
  posix_spawn_file_actions_destroy(&actions);
  char line[64] = {};
  pollfd said{read.Get(), POLLIN, 0};
  int busy = 0, waiting = 0;
  const bool told = ::poll(&said, 1, 20000) == 1 && ::read(read.Get(), line, sizeof line - 1) > 0 &&
                    std::sscanf(line, "%d %d", &busy, &waiting) == 2 && busy > 0 && waiting > 0;
  const TFd busyFd = PidFd(busy), waitingFd = PidFd(waiting);
  ::kill(parent, SIGKILL);
  ::waitpid(parent, nullptr, 0);
  ASSERT_TRUE(told) << line;
  EXPECT_TRUE(EndsWithin(busyFd, 10000));
  EXPECT_TRUE(EndsWithin(waitingFd, 10000));
}

TEST_F(DecoderTest, WaitingHelperEndsWithTheProgramOrOnRequest) {
  Pool.StartAhead();
  const pid_t waiting = Pool.WaitingPid();
  ASSERT_GT(waiting, 0);
  Pool.StopAhead();
  EXPECT_EQ(-1, Pool.WaitingPid());
  EXPECT_NE(0, ::kill(waiting, 0));  // ended and reaped
}

TEST_F(DecoderTest, MissingHelperIsReportedNotWorkedAround) {
  TSandbox box;
  EXPECT_THROW(
      {
        try {
          TDecoderPool missing(box.File("kosmara-decode"));
          TDecoderJob(missing, DataDir() + "portrait.png");
        } catch (const EDecoderProcess& e) {
          EXPECT_EQ(TDecoderFailure::Missing, e.Failure());
          throw;
        }
      },
      EDecoderProcess);
}

// The installed helper knows no misbehaviour: an action after --wait is refused before any job.
TEST_F(DecoderTest, ShippedHelperRefusesATestAction) {
  TDecoderPool asked(kHelper, "open");
  TDecoderJob process(asked, DataDir() + "portrait.png");
  std::string message;
  EXPECT_EQ(TDecoderFailure::Crashed, FailureOf(process, &message));
  EXPECT_NE(message.find("ended with the code " + std::to_string(kDecoderExitUsage)), std::string::npos)
      << message;
}

// The installed helper decodes under its filter: held in a write of its rows, which this side
// does not read, it shows the filter in its status.
TEST_F(DecoderTest, ShippedHelperDecodesUnderItsFilter) {
  if (!kHelperFiltered) GTEST_SKIP() << "sanitizer builds of the helper run without the filter";
  TSandbox box;
  const std::string photo = SavePicture(SamplePhoto(2000, 1500).get(), FIF_PNG, box.File("large.png"));
  TDecoderRows rows(Pool, photo);
  std::ifstream status("/proc/" + std::to_string(rows.Pid()) + "/status");
  std::string line, seccomp, noNewPrivs;
  while (std::getline(status, line)) {
    if (line.rfind("Seccomp:", 0) == 0) seccomp = line;
    if (line.rfind("NoNewPrivs:", 0) == 0) noNewPrivs = line;
  }
  EXPECT_EQ("Seccomp:\t2", seccomp);
  EXPECT_EQ("NoNewPrivs:\t1", noNewPrivs);
}

TEST_F(DecoderTest, FilterEndsTheHelperWhenItOpensAFile) {
  if (!kHelperFiltered) GTEST_SKIP() << "sanitizer builds of the helper run without the filter";
  TDecoderPool misbehaving(kMisbehaving, "open");
  TDecoderJob process(misbehaving, DataDir() + "portrait.png");
  std::string message;
  EXPECT_EQ(TDecoderFailure::Crashed, FailureOf(process, &message));
  // Without the filter the helper would have ended with its own code, not with SIGSYS.
  EXPECT_NE(message.find(strsignal(SIGSYS)), std::string::npos) << message;
}

// Executable memory, mapped so or made so, is refused (the helper ends with a code of its own
// when either is let through); the helper then decodes the picture.
TEST_F(DecoderTest, FilterRefusesExecutableMemory) {
  if (!kHelperFiltered) GTEST_SKIP() << "sanitizer builds of the helper run without the filter";
  TDecoderPool misbehaving(kMisbehaving, "execmem");
  TDecoderJob process(misbehaving, DataDir() + "portrait.png");
  try {
    EXPECT_EQ(512, process.Wait().Bitmap.Height());
  } catch (const EImageLoad& e) {
    ADD_FAILURE() << e.what();
  }
}

TEST_F(DecoderTest, KilledMidDecodeCouldNotBeDecoded) {
  TDecoderPool misbehaving(kMisbehaving, "hang");
  TDecoderJob process(misbehaving, DataDir() + "portrait.png");
  ASSERT_EQ(0, ::kill(process.Pid(), SIGKILL));
  std::string message;
  EXPECT_EQ(TDecoderFailure::Crashed, FailureOf(process, &message));
  EXPECT_NE(message.find("could not be decoded"), std::string::npos) << message;
}

TEST_F(DecoderTest, ProcessorTimeLimitEndsAHang) {
  DecoderLimits().CpuSeconds = 1;
  TDecoderPool misbehaving(kMisbehaving, "hang");
  TDecoderJob process(misbehaving, DataDir() + "portrait.png");
  EXPECT_EQ(TDecoderFailure::TooLong, FailureOf(process));
}

TEST_F(DecoderTest, WallClockLimitEndsAStoppedHelper) {
  DecoderLimits().WallMilliseconds = 300;
  TDecoderPool misbehaving(kMisbehaving, "stop");
  TDecoderJob process(misbehaving, DataDir() + "portrait.png");
  EXPECT_EQ(TDecoderFailure::TooLong, FailureOf(process));
}

TEST_F(DecoderTest, MemoryLimitEndsAnAllocatingHelper) {
  DecoderLimits().MarginBytes = uint64_t(32) << 20;
  TDecoderPool misbehaving(kMisbehaving, "allocate");
  TDecoderJob process(misbehaving, DataDir() + "portrait.png");
  EXPECT_EQ(TDecoderFailure::OutOfMemory, FailureOf(process));
}

// The reply is taken when the helper closes its channel after it, not when the helper has ended:
// one that lingers after a whole reply gives its picture at once and is ended.
TEST_F(DecoderTest, WholeReplyIsTakenWithoutWaitingForTheEnd) {
  DecoderLimits().WallMilliseconds = 20000;
  TDecoderPool misbehaving(kMisbehaving, "linger");
  TDecoderJob process(misbehaving, DataDir() + "portrait.png");
  // Opened while the helper is surely there: it may be reaped as soon as the reply is taken.
  const TFd pidFd(int(::syscall(SYS_pidfd_open, process.Pid(), 0)));
  ASSERT_TRUE(pidFd.Valid());
  const auto start = std::chrono::steady_clock::now();
  const TLoadedImage image = process.Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(512, image.Bitmap.Height());
  // Sealed before it was taken: the helper, still running, can neither change nor cut the pixels.
  constexpr int kSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;
  EXPECT_EQ(kSeals, ::fcntl(process.MemoryFd(), F_GET_SEALS) & kSeals);
  // Ended: its pidfd becomes readable.
  pollfd ended{pidFd.Get(), POLLIN, 0};
  EXPECT_EQ(1, ::poll(&ended, 1, 10000));
}

// A reply cut short or followed by more, on a channel the helper then closes.
TEST_F(DecoderTest, ReplyOfTheWrongLengthCouldNotBeDecoded) {
  DecoderLimits().WallMilliseconds = 20000;
  for (const char* action : {"half", "extra"}) {
    TDecoderPool misbehaving(kMisbehaving, action);
    TDecoderJob process(misbehaving, DataDir() + "portrait.png");
    std::string message;
    EXPECT_EQ(TDecoderFailure::Crashed, FailureOf(process, &message)) << action;
    EXPECT_NE(message.find("reply is incomplete"), std::string::npos) << message;
  }
}

// ----- the reply as untrusted input --------------------------------------------------------------

// Every count of the reply is capped: an EXIF block or a colour profile as long as its cap comes
// back, a byte longer makes the reply one that does not hold.
TEST_F(DecoderTest, BlocksBeyondTheirCapsAreRefused) {
  const struct {
    const char* Action;
    size_t Exif, Icc;  // the block's length when the reply is taken; none when it is refused
  } cases[] = {{"exif-cap", kMaxExifBytes, 0},
               {"exif-over", 0, 0},
               {"icc-cap", 0, kMaxIccProfileBytes},
               {"icc-over", 0, 0}};
  for (const auto& c : cases) {
    TDecoderPool misbehaving(kMisbehaving, c.Action);
    TDecoderJob process(misbehaving, DataDir() + "portrait.png");
    if (c.Exif + c.Icc == 0) {
      std::string message;
      EXPECT_EQ(TDecoderFailure::Crashed, FailureOf(process, &message)) << c.Action;
      EXPECT_NE(message.find("does not hold"), std::string::npos) << message;
      continue;
    }
    const TLoadedImage image = process.Wait();
    EXPECT_EQ(c.Exif, image.Metadata.Exif.size()) << c.Action;
    EXPECT_EQ(c.Icc, image.Metadata.IccProfile.size()) << c.Action;
  }
}

// A picture kept at its size must be within the largest side asked for, whatever the helper did.
TEST_F(DecoderTest, PictureBeyondTheLargestSideDoesNotHold) {
  TSandbox box;
  const std::string wide = SavePicture(Gradient(1025, 2).get(), FIF_BMP, box.File("wide.bmp"));
  TDecoderPool misbehaving(kMisbehaving, "anyside");
  TDecoderJob process(misbehaving, wide, {.Reduce = false, .MaxSide = 1024});
  std::string message;
  EXPECT_EQ(TDecoderFailure::Crashed, FailureOf(process, &message));
  EXPECT_NE(message.find("does not hold"), std::string::npos) << message;
}

// A colour profile of size bytes.
std::string Profile(size_t bytes) {
  std::string profile(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) profile[i] = char(i * 7 % 251);
  return profile;
}

// Read calls this process has made so far.
uint64_t ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  ADD_FAILURE() << "no read count";
  return 0;
}

// libheif reads a colour profile a byte at a time: through the reader's buffer that is a read of
// the file per 64 KB, not per byte (a 10 MB profile took 10.8 s to open through the helper, now
// 1.1 s), and the helper opens it well within 3 s of processor time.
TEST_F(DecoderTest, HeicWithALargeColourProfileOpens) {
  TSandbox box;
  const std::string profile = Profile(size_t(10) << 20);
  const std::string path =
      box.Write("profiled.heic", WithColourProfile(PhoneSampleBytes("heic-lossless"), profile));
  const uint64_t before = ReadCalls();
  EXPECT_TRUE(LoadImageFile(path).Metadata.IccProfile == profile);
  EXPECT_LT(ReadCalls() - before, 10000u);
  DecoderLimits().CpuSeconds = 3;
  try {
    EXPECT_TRUE(TDecoderJob(Pool, path).Wait().Metadata.IccProfile == profile);
  } catch (const EImageLoad& e) {
    ADD_FAILURE() << e.what();
  }
}

// A colour profile beyond its cap is left out: by the HEIF reader, and by the helper whatever
// FreeImage's readers kept (a TIFF's).
TEST_F(DecoderTest, ProfileBeyondItsCapIsLeftOut) {
  TSandbox box;
  std::string profile = Profile(kMaxIccProfileBytes + 1);
  const std::string heif =
      box.Write("profiled.heic", WithColourProfile(PhoneSampleBytes("heic-lossless"), profile));
  EXPECT_EQ(0u, LoadImageFile(heif).Metadata.IccProfile.size());
  TFreeImageBitmap dib(FreeImage_Allocate(4, 3, 24));
  FreeImage_CreateICCProfile(dib.get(), profile.data(), long(profile.size()));
  const std::string tiff = SavePicture(dib.get(), FIF_TIFF, box.File("profiled.tif"));
  const TLoadedImage image = TDecoderJob(Pool, tiff).Wait();
  EXPECT_EQ(4, image.Bitmap.Width());
  EXPECT_EQ(0u, image.Metadata.IccProfile.size());
}

struct TReplyCase {
  const char* Name;
  std::function<void(TDecoderReply&)> Spoil;
  uint64_t MemoryBytes;
};

void PrintTo(const TReplyCase& c, std::ostream* os) { *os << c.Name; }

class BadReplyTest : public ::testing::TestWithParam<TReplyCase> {};

// A 4 x 2 picture (kept at its size) with 3 EXIF bytes and 2 profile bytes fills 37 bytes; each
// case spoils one thing, and the reply must be refused.
TEST_P(BadReplyTest, IsRefused) {
  std::vector<uint8_t> memory(64, 7);
  TDecoderReply good;
  good.Width = good.WidthOrig = 4;
  good.Height = good.HeightOrig = 2;
  good.ExifBytes = 3;
  good.IccBytes = 2;
  ASSERT_TRUE(ReadDecoderReply(good, memory.data(), 37, true));
  TDecoderReply reply = good;
  GetParam().Spoil(reply);
  EXPECT_FALSE(ReadDecoderReply(reply, memory.data(), GetParam().MemoryBytes, true));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadReplyTest,
    ::testing::Values(
        TReplyCase{"WrongMagic", [](TDecoderReply& r) { r.Magic ^= 1; }, 37},
        TReplyCase{"MemoryShorterThanCounted", [](TDecoderReply&) {}, 36},
        TReplyCase{"CountsThatWrap", [](TDecoderReply& r) { r.ExifBytes = ~uint64_t(0) - 30; }, 64},
        TReplyCase{"PixelsOfAnotherSize", [](TDecoderReply& r) { r.Width = 2; }, 64},
        TReplyCase{"ChromaSamplingNoJpegHas", [](TDecoderReply& r) { r.ChromaSampling = 0x31; }, 64},
        TReplyCase{"NoOriginalSize", [](TDecoderReply& r) { r.WidthOrig = r.Width = 0; }, 64},
        TReplyCase{"UnknownError",
                   [](TDecoderReply& r) { r = TDecoderReply{}, r.Error = 99, r.MessageBytes = 1; }, 64},
        TReplyCase{"RefusalWithoutMessage", [](TDecoderReply& r) { r = TDecoderReply{}, r.Error = 2; }, 64},
        TReplyCase{"RefusalWithPixels", [](TDecoderReply& r) { r.Error = 2, r.MessageBytes = 1; }, 64},
        TReplyCase{"PhotoOfAnotherSize", [](TDecoderReply& r) { r.PhotoBytes = 4 * 4 * 2 - 4; }, 1 << 20},
        TReplyCase{"PhotoOfAPictureNotReduced", [](TDecoderReply& r) { r.PhotoBytes = 4 * 4 * 2; }, 1 << 20},
        TReplyCase{"PhotoBeyondTheMemory",
                   [](TDecoderReply& r) {
                     r.WidthOrig = 2048, r.HeightOrig = 1024, r.Width = 1024, r.Height = 512;
                     r.PhotoBytes = 2048 * 1024 * 4;
                   },
                   1 << 20},
        TReplyCase{
            "PhotoWithARefusal",
            [](TDecoderReply& r) { r = TDecoderReply{}, r.Error = 2, r.MessageBytes = 1, r.PhotoBytes = 4; },
            1 << 20},
        TReplyCase{"RefusalMessageBeyondTheMemory",
                   [](TDecoderReply& r) { r = TDecoderReply{}, r.Error = 2, r.MessageBytes = 100; }, 64},
        TReplyCase{"MessageTooLong",
                   [](TDecoderReply& r) {
                     r = TDecoderReply{}, r.Error = 2, r.MessageBytes = kDecoderMessageMax + 1;
                   },
                   8192}),
    CaseName);

// A reduced 2048 x 1024 picture with its full size: laid out as the helper lays it, it is read;
// the full-size count must be what the original size takes.
TEST(DecoderReply, FullSizePictureBeforeTheWorkingOne) {
  const uint64_t photoBytes = 2048 * 1024 * 4, at = DecoderMemoryAligned(photoBytes);
  std::vector<uint8_t> memory(at + 1024 * 512 * 4 + 2, 0);
  memory[4] = 9;              // the photo's pixel (1, 0)
  memory[at + 4 * 1025] = 5;  // the working picture's pixel (1, 1)
  memory[at + 1024 * 512 * 4] = 'E';
  TDecoderReply reply;
  reply.WidthOrig = 2048, reply.HeightOrig = 1024, reply.Width = 1024, reply.Height = 512;
  reply.PhotoBytes = photoBytes;
  reply.ExifBytes = 2;
  const auto decoded = ReadDecoderReply(reply, memory.data(), memory.size(), true);
  ASSERT_TRUE(decoded && decoded->Image && decoded->Image->Photo);
  EXPECT_EQ(2048, decoded->Image->Photo->Width());
  EXPECT_EQ(9u, decoded->Image->Photo->Pixel(1, 0));
  EXPECT_EQ(5u, decoded->Image->Bitmap.Pixel(1, 1));
  EXPECT_EQ(std::string("E\0", 2), decoded->Image->Metadata.Exif);
  for (uint64_t lie : {photoBytes - 4, photoBytes + 4, uint64_t(4)}) {
    reply.PhotoBytes = lie;
    EXPECT_FALSE(ReadDecoderReply(reply, memory.data(), memory.size(), true)) << lie;
  }
}

}  // namespace
