#include "image/JpegRowReader.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <FreeImage.h>

#include <csetjmp>

// libjpeg ends a failing call through error_exit, which jumps back into the member function that
// made the call. Those functions hold nothing that needs a destructor between their setjmp and
// the libjpeg calls, so the jump skips no C++ clean-up.

namespace {

// info->err points to Manager, the first member.
struct TErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// As FreeImage's loader: every message libjpeg shows goes to FreeImage's message callback.
void OutputMessage(j_common_ptr info) {
  char buffer[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, buffer);
  FreeImage_OutputMessageProc(FIF_JPEG, buffer);
}

// As FreeImage's loader: an unknown marker is reported and skipped; any other error ends decoding.
void ErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  if (info->err->msg_code != JERR_UNKNOWN_MARKER) {
    jpeg_destroy(info);
    std::longjmp(reinterpret_cast<TErrors*>(info->err)->Jump, 1);
  }
}

}  // namespace

struct TJpegRowReader::TState {
  jpeg_decompress_struct Info;
  TErrors Errors;
  bool Created = false;
  bool Started = false;
};

TJpegRowReader::TJpegRowReader(const uint8_t* bytes, size_t size) : FState(std::make_unique<TState>()) {
  TState& s = *FState;
  s.Info.err = jpeg_std_error(&s.Errors.Manager);
  s.Errors.Manager.error_exit = ErrorExit;
  s.Errors.Manager.output_message = OutputMessage;
  if (setjmp(s.Errors.Jump)) {
    FFailed = true;
    return;
  }
  jpeg_create_decompress(&s.Info);
  s.Created = true;
  jpeg_mem_src(&s.Info, bytes, static_cast<unsigned long>(size));
}

TJpegRowReader::~TJpegRowReader() {
  if (FState->Created) jpeg_destroy_decompress(&FState->Info);
}

bool TJpegRowReader::Start() {
  TState& s = *FState;
  if (FFailed || s.Started) return false;
  if (setjmp(s.Errors.Jump)) {
    FFailed = true;
    return false;
  }
  // The markers FreeImage keeps: how they are read decides where a damaged file ends.
  jpeg_save_markers(&s.Info, JPEG_COM, 0xFFFF);
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&s.Info, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(&s.Info, TRUE);
  if (s.Info.num_components != 3 ||
      (s.Info.jpeg_color_space != JCS_YCbCr && s.Info.jpeg_color_space != JCS_RGB)) {
    FFailed = true;
    return false;
  }
  // libjpeg's own defaults, which FreeImage keeps with JPEG_ACCURATE.
  s.Info.dct_method = JDCT_ISLOW;
  s.Info.do_fancy_upsampling = TRUE;
  // FreeImage's byte order straight from libjpeg, where FreeImage swaps red and blue afterwards.
  s.Info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&s.Info);
  s.Started = true;
  return true;
}

unsigned TJpegRowReader::Width() const { return FState->Started ? FState->Info.output_width : 0; }
unsigned TJpegRowReader::Height() const { return FState->Started ? FState->Info.output_height : 0; }

unsigned TJpegRowReader::ReadRows(uint8_t* rows, unsigned count) {
  TState& s = *FState;
  if (FFailed || !s.Started) return 0;
  if (setjmp(s.Errors.Jump)) {
    FFailed = true;
    return 0;
  }
  const size_t stride = size_t(s.Info.output_width) * 3;
  unsigned done = 0;
  while (done < count && s.Info.output_scanline < s.Info.output_height) {
    JSAMPROW row[1] = {rows + stride * done};
    done += jpeg_read_scanlines(&s.Info, row, 1);
  }
  return done;
}

bool TJpegRowReader::Finish() {
  TState& s = *FState;
  if (FFailed || !s.Started) return false;
  if (setjmp(s.Errors.Jump)) {
    FFailed = true;
    return false;
  }
  jpeg_finish_decompress(&s.Info);
  return true;
}
