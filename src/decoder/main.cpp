// kosmara-decode: decodes one picture for Kosmara in a process of its own, confined to the file
// descriptors it is given (see document/DecoderReply.h and document/DecoderProcess.h).
//   kosmara-decode --decode <name> working|stored <memory ceiling> <cpu seconds> <margin> <max side> [test]
// name stands for the file in messages only; the picture is read from descriptor 3.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "decoder/Sandbox.h"
#include "document/DecoderReply.h"
#include "document/FreeImageMessages.h"
#include "document/HeifReader.h"
#include "document/ImageLoader.h"
#include "platform/core/Files.h"

namespace {

// Bytes of address space per declared pixel: the decoded picture at up to 16 bits per sample
// (8 bytes), its 32-bit conversion, the 32-bit copy and the shared memory (4 bytes each).
constexpr uint64_t kBytesPerPixel = 20;
// What the address space may hold before any picture: the program and its libraries.
constexpr uint64_t kProgramBytes = uint64_t(128) << 20;

bool ParseNumber(const char* text, uint64_t& value) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  value = v;
  return true;
}

bool WriteReply(const TDecoderReply& reply) {
  const char* p = reinterpret_cast<const char*>(&reply);
  size_t left = sizeof reply;
  while (left > 0) {
    const ssize_t n = ::write(kDecoderReplyFd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// Sizes the shared memory for the pieces and copies them in, one after the other.
bool FillMemory(std::initializer_list<std::pair<const void*, uint64_t>> pieces) {
  uint64_t total = 0;
  for (const auto& piece : pieces) total += piece.second;
  if (total == 0) return true;
  if (::ftruncate(kDecoderMemoryFd, off_t(total)) != 0) return false;
  void* mapped = ::mmap(nullptr, size_t(total), PROT_READ | PROT_WRITE, MAP_SHARED, kDecoderMemoryFd, 0);
  if (mapped == MAP_FAILED) return false;
  uint8_t* at = static_cast<uint8_t*>(mapped);
  for (const auto& piece : pieces) {
    if (piece.second) std::memcpy(at, piece.first, size_t(piece.second));
    at += piece.second;
  }
  ::munmap(mapped, size_t(total));
  return true;
}

[[noreturn]] void OutOfMemory() { ::_exit(kDecoderExitOutOfMemory); }

// What a test asks the decoder to do wrong, once it is confined.
void RunTestAction(const std::string& action, uint64_t margin) {
  if (action == "hang") {
    for (uint64_t spins = 0;; ++spins) asm volatile("" : : "r"(spins));
  }
  if (action == "stop") ::raise(SIGSTOP);
  if (action == "open") {
    const TFd fd = OpenForReading("/proc/self/status");
    // Only reached without the filter: the code tells what happened.
    ::_exit(fd.Valid() ? 10 : 11);
  }
  if (action == "allocate") {
    // Without an address-space limit (sanitizer builds) this would take the machine's memory.
    if (!SandboxAvailable()) OutOfMemory();
    LowerAddressSpace(kProgramBytes + margin);
    for (;;) {
      char* block = new char[64 << 20];
      std::memset(block, 1, 64 << 20);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t ceiling = 0, cpuSeconds = 0, margin = 0, maxSide = 0;
  if (argc < 8 || argc > 9 || std::strcmp(argv[1], "--decode") != 0 || !ParseNumber(argv[4], ceiling) ||
      !ParseNumber(argv[5], cpuSeconds) || !ParseNumber(argv[6], margin) || !ParseNumber(argv[7], maxSide) ||
      cpuSeconds == 0 || cpuSeconds > 3600 || maxSide == 0 || maxSide > UINT32_MAX)
    return kDecoderExitUsage;
  const std::string name = argv[2];
  const std::string mode = argv[3];
  if (mode != "working" && mode != "stored") return kDecoderExitUsage;
  const std::string testAction = argc > 8 ? argv[8] : "";
  for (int fd : {kDecoderPictureFd, kDecoderMemoryFd, kDecoderReplyFd})
    if (::fcntl(fd, F_GETFD) < 0) return kDecoderExitUsage;

  // Until the picture's size is known: room for the largest picture that opens.
  LimitResources(unsigned(cpuSeconds), kProgramBytes + margin + kMaxImagePixels * kBytesPerPixel);
  std::set_new_handler(OutOfMemory);
  SetImageMemoryCeiling(ceiling);
  PrepareFreeImage();
  PrepareHeifReader();
  if (!InstallSyscallFilter(kDecoderPictureFd, kDecoderMemoryFd, kDecoderReplyFd)) return kDecoderExitUsage;
  if (!testAction.empty()) RunTestAction(testAction, margin);

  TDecoderReply reply;
  try {
    const TLoadedImage image = LoadImageFromFd(
        kDecoderPictureFd, name, mode == "working", uint32_t(maxSide), [&](uint32_t w, uint32_t h) {
          LowerAddressSpace(kProgramBytes + margin + uint64_t(w) * h * kBytesPerPixel);
        });
    reply.Width = uint32_t(image.Bitmap.Width());
    reply.Height = uint32_t(image.Bitmap.Height());
    reply.WidthOrig = image.WidthOrig;
    reply.HeightOrig = image.HeightOrig;
    reply.ExifBytes = image.Metadata.Exif.size();
    reply.IccBytes = image.Metadata.IccProfile.size();
    if (!FillMemory({{image.Bitmap.Bits(), uint64_t(reply.Width) * reply.Height * 4},
                     {image.Metadata.Exif.data(), reply.ExifBytes},
                     {image.Metadata.IccProfile.data(), reply.IccBytes}}))
      OutOfMemory();
  } catch (const EImageLoad& e) {
    reply = TDecoderReply{};
    reply.Error = uint32_t(e.Kind());
    reply.WidthOrig = e.WidthOrig();
    reply.HeightOrig = e.HeightOrig();
    std::string message = e.what();
    if (message.empty()) message = "The file could not be decoded.";
    message.resize(std::min<size_t>(message.size(), kDecoderMessageMax));
    reply.MessageBytes = message.size();
    if (!FillMemory({{message.data(), reply.MessageBytes}})) OutOfMemory();
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  // Straight out: nothing of the C++ run time's clean-up needs to run.
  ::_exit(WriteReply(reply) ? 0 : kDecoderExitUsage);
}
