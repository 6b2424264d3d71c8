// kosmara-decode: decodes one picture for Kosmara in a process of its own, confined to the file
// descriptors it is given (see decoder/DecoderProtocol.h and decoder/DecoderJob.h).
//   kosmara-decode --wait
// started ahead: loads and initialises its libraries, then waits on descriptor 6 for its one job.
// Built once more for the tests as kosmara-decode-misbehave (see decoder/Misbehaviour.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "decoder/DecoderProtocol.h"
#include "decoder/Misbehaviour.h"
#include "decoder/Sandbox.h"
#include "decoder/WarmUp.h"
#include "image/FreeImageMessages.h"
#include "image/HeifReader.h"
#include "image/ImageLoader.h"
#include "image/ReaderGuards.h"
#include "platform/core/Files.h"

namespace {

// Bytes of address space per declared pixel: the decoded picture at up to 16 bits per sample
// (8 bytes), its 32-bit conversion, the 32-bit copy and the shared memory (4 bytes each).
constexpr uint64_t kBytesPerPixel = 20;
// What the address space may hold before any picture: the program and its libraries.
constexpr uint64_t kProgramBytes = uint64_t(128) << 20;

// Asks for SIGKILL when the thread that started this process ends (the program starts its
// helpers from threads that last as long as it does). False when the program has ended already:
// the job socket's other end was made by it, and this process is no longer its child.
bool EndsWithTheProgram() {
  ucred program{};
  socklen_t bytes = sizeof program;
  if (::getsockopt(kDecoderJobFd, SOL_SOCKET, SO_PEERCRED, &program, &bytes) != 0) return false;
  return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == program.pid;
}

// The job as it came on the socket.
struct TJob {
  TDecoderRequest Fields;
  std::string Name;
};

// Waits for the one job and puts its descriptors at their numbers; the socket is closed. Nothing
// when the socket was closed without a job (the program ended) or the message does not hold.
std::optional<TJob> ReceiveJob() {
  TJob job;
  std::string buffer(sizeof(TDecoderRequest) + kDecoderNameMax, '\0');
  iovec iov{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = ::recvmsg(kDecoderJobFd, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  ::close(kDecoderJobFd);
  const cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&msg) : nullptr;
  if (!c || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || c->cmsg_level != SOL_SOCKET ||
      c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(3 * sizeof(int)))
    return std::nullopt;
  int fds[3];
  std::memcpy(fds, CMSG_DATA(c), sizeof fds);
  // Received descriptors take the lowest free numbers, which may be targets: staged above first.
  const int targets[3] = {kDecoderPictureFd, kDecoderMemoryFd, kDecoderReplyFd};
  int staged[3];
  for (int i = 0; i < 3; ++i) {
    staged[i] = ::fcntl(fds[i], F_DUPFD, 16);
    ::close(fds[i]);
    if (staged[i] < 0) return std::nullopt;
  }
  for (int i = 0; i < 3; ++i) {
    if (::dup2(staged[i], targets[i]) < 0) return std::nullopt;
    ::close(staged[i]);
  }
  if (size_t(n) < sizeof(TDecoderRequest)) return std::nullopt;
  std::memcpy(&job.Fields, buffer.data(), sizeof(TDecoderRequest));
  if (!DecoderRequestHolds(job.Fields, size_t(n))) return std::nullopt;
  job.Name.assign(buffer.data() + sizeof(TDecoderRequest), job.Fields.NameBytes);
  return job;
}

// Processor time used so far, in whole seconds rounded up.
unsigned CpuSecondsUsed() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return unsigned(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
}

// The reply to the reply channel, then what the test helper adds.
bool WriteReply(const TDecoderReply& reply, const TMisbehaviour& misbehaviour) {
  return WriteAll(kDecoderReplyFd, &reply, misbehaviour.ReplyBytes(sizeof reply)) &&
         misbehaviour.AfterReply();
}

// bytes at offset of the shared memory. Written rather than mapped: the kernel fills the memory's
// pages without a page fault for each 4 KB of them, which shared memory without huge pages would
// otherwise take (about three times as long).
bool WriteMemory(uint64_t offset, const void* data, uint64_t bytes) {
  const char* p = static_cast<const char*>(data);
  for (uint64_t done = 0; done < bytes;) {
    const ssize_t n = ::pwrite(kDecoderMemoryFd, p + done, size_t(std::min<uint64_t>(bytes - done, 1 << 30)),
                               off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += uint64_t(n);
  }
  return true;
}

// Sizes the shared memory to hold the pieces one after the other from at, and writes them in.
bool FillMemory(uint64_t at, std::initializer_list<std::pair<const void*, uint64_t>> pieces) {
  uint64_t total = 0;
  for (const auto& piece : pieces) total += piece.second;
  if (total == 0) return true;
  if (::ftruncate(kDecoderMemoryFd, off_t(at + total)) != 0) return false;
  for (const auto& piece : pieces) {
    if (!WriteMemory(at, piece.first, piece.second)) return false;
    at += piece.second;
  }
  return true;
}

// The full-size picture's pixels into the shared memory from offset 0.
bool WritePhoto(const TBitmap32& photo) {
  const uint64_t bytes = uint64_t(photo.Width()) * photo.Height() * 4;
  if (::ftruncate(kDecoderMemoryFd, off_t(DecoderMemoryAligned(bytes))) != 0) return false;
  return WriteMemory(0, photo.Bits(), bytes);
}

[[noreturn]] void OutOfMemory() { ::_exit(kDecoderExitOutOfMemory); }

// The text of a refusal as it goes back: never empty, at most kDecoderMessageMax bytes.
std::string RefusalMessage(const EImageLoad& e) {
  std::string message = e.what();
  if (message.empty()) message = "The file could not be decoded.";
  message.resize(std::min<size_t>(message.size(), kDecoderMessageMax));
  return message;
}

// A Rows job: the reply and then the picture's rows written to the reply channel as
// ReadImageRowsFromFd hands them on (see DecoderProtocol.h). The exit code.
int StreamRows(const TJob& job, const TBeforePixels& beforePixels, const TMisbehaviour& misbehaviour) {
  bool started = false;
  uint32_t width = 0, height = 0;
  TImageRowsReceiver receiver;
  receiver.Start = [&](uint32_t w, uint32_t h, const TImageMetadata&) {
    TDecoderReply reply;
    reply.Kind = uint32_t(TDecoderJobKind::Rows);
    reply.Width = reply.WidthOrig = w;
    reply.Height = reply.HeightOrig = h;
    misbehaviour.SpoilRowsReply(reply);
    if (!WriteAll(kDecoderReplyFd, &reply, sizeof reply)) ::_exit(kDecoderExitUsage);
    started = true;
    width = w;
    height = h;
  };
  receiver.Rows = [&](uint32_t first, uint32_t count, const TColor32* rows) {
    bool end = false;
    count = misbehaviour.RowsToWrite(first, count, height, end);
    if (!WriteAll(kDecoderReplyFd, rows, size_t(count) * width * sizeof(TColor32)))
      ::_exit(kDecoderExitUsage);
    if (end) misbehaviour.EndRows();
  };
  try {
    ReadImageRowsFromFd(kDecoderPictureFd, job.Name, receiver, beforePixels);
  } catch (const EImageLoad& e) {
    if (started) return kDecoderExitRowsBroken;
    const std::string message = RefusalMessage(e);
    TDecoderReply reply;
    reply.Kind = uint32_t(TDecoderJobKind::Rows);
    reply.Error = uint32_t(e.Kind());
    reply.WidthOrig = e.WidthOrig();
    reply.HeightOrig = e.HeightOrig();
    reply.MessageBytes = message.size();
    const bool written = WriteAll(kDecoderReplyFd, &reply, sizeof reply) &&
                         WriteAll(kDecoderReplyFd, message.data(), message.size());
    return written ? 0 : kDecoderExitUsage;
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  return misbehaviour.AfterReply() ? 0 : kDecoderExitUsage;
}

}  // namespace
int main(int argc, char** argv) {
  TMisbehaviour misbehaviour;
  if (argc < 2 || std::strcmp(argv[1], "--wait") != 0 || !misbehaviour.Take(argc - 2, argv + 2))
    return kDecoderExitUsage;
  if (::fcntl(kDecoderJobFd, F_GETFD) < 0 || !EndsWithTheProgram()) return kDecoderExitUsage;
  // Ahead of the job: the libraries are loaded and bound, FreeImage and the HEIF decoders
  // initialised, the memory and the JPEG decoder readied, the filter built.
  PrepareFreeImage();
  PrepareHeifReader();
  WarmUpDecoder();
  const bool filterPrepared = PrepareSyscallFilter(kDecoderPictureFd, kDecoderMemoryFd, kDecoderReplyFd);
  TouchHeapUntilJob(kDecoderJobFd);
  const std::optional<TJob> job = ReceiveJob();
  if (!job) return kDecoderExitUsage;
  const TDecoderRequest& f = job->Fields;
  const uint64_t margin = f.MarginBytes;

  // Until the picture's size is known: room for the largest picture that opens.
  LimitResources(CpuSecondsUsed() + f.CpuSeconds, kProgramBytes + margin + kMaxImagePixels * kBytesPerPixel);
  std::set_new_handler(OutOfMemory);
  SetImageMemoryCeiling(f.MemoryCeiling);
  SetKeepFullSizePhoto(f.KeepPhoto == 1);
  if (!filterPrepared || !InstallSyscallFilter()) return kDecoderExitUsage;
  misbehaviour.AfterFilter(kProgramBytes + margin);

  const TBeforePixels beforePixels = [&](uint32_t w, uint32_t h) {
    LowerAddressSpace(kProgramBytes + margin + uint64_t(w) * h * kBytesPerPixel);
  };
  // Straight out: nothing of the C++ run time's clean-up needs to run.
  if (f.Kind == uint32_t(TDecoderJobKind::Rows)) ::_exit(StreamRows(*job, beforePixels, misbehaviour));

  TDecoderReply reply;
  try {
    const TLoadedImage image = LoadImageFromFd(kDecoderPictureFd, job->Name, f.Reduce == 1,
                                               misbehaviour.MaxSide(f.MaxSide), beforePixels);
    reply.Width = uint32_t(image.Bitmap.Width());
    reply.Height = uint32_t(image.Bitmap.Height());
    reply.WidthOrig = image.WidthOrig;
    reply.HeightOrig = image.HeightOrig;
    // A block beyond its cap stays behind (the program would refuse the whole reply).
    std::string_view exif = image.Metadata.Exif, icc = image.Metadata.IccProfile;
    if (exif.size() > kMaxExifBytes) exif = {};
    if (icc.size() > kMaxIccProfileBytes) icc = {};
    std::string padded;
    misbehaviour.PadBlocks(padded, exif, icc);
    reply.ExifBytes = exif.size();
    reply.IccBytes = icc.size();
    reply.ChromaSampling =
        uint32_t(image.Metadata.ChromaSampling.Horizontal) << 4 | image.Metadata.ChromaSampling.Vertical;
    reply.PhotoBytes = image.Photo ? uint64_t(image.WidthOrig) * image.HeightOrig * 4 : 0;
    if (image.Photo && !WritePhoto(*image.Photo)) OutOfMemory();
    if (!FillMemory(DecoderMemoryAligned(reply.PhotoBytes),
                    {{image.Bitmap.Bits(), uint64_t(reply.Width) * reply.Height * 4},
                     {exif.data(), reply.ExifBytes},
                     {icc.data(), reply.IccBytes}}))
      OutOfMemory();
  } catch (const EImageLoad& e) {
    reply = TDecoderReply{};
    reply.Error = uint32_t(e.Kind());
    reply.WidthOrig = e.WidthOrig();
    reply.HeightOrig = e.HeightOrig();
    const std::string message = RefusalMessage(e);
    reply.MessageBytes = message.size();
    // A full-size picture laid out before the refusal is no part of it.
    if (::ftruncate(kDecoderMemoryFd, 0) != 0 || !FillMemory(0, {{message.data(), reply.MessageBytes}}))
      OutOfMemory();
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  const bool written = WriteReply(reply, misbehaviour);
  // The channel's end tells the program that the reply is whole: it need not wait for the exit.
  ::close(kDecoderReplyFd);
  misbehaviour.AfterClose();
  ::_exit(written ? 0 : kDecoderExitUsage);
}
