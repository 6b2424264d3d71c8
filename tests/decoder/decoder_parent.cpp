// kosmara-decoder-parent HELPER PICTURE: a program for the tests of decoder helpers ending with the
// program that started them. It starts a helper busy with PICTURE for good (test action "hang") and
// one waiting for the next job, writes their process ids to standard output ("busy waiting"), and
// waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "decoder/DecoderProcess.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // The busy one ends by the program's end, not by its own limit.
  DecoderLimits().CpuSeconds = 600;
  try {
    TDecoderProcess busy(argv[1], argv[2], true, "hang");
    StartDecoderAhead(argv[1]);
    std::printf("%d %d\n", int(busy.Pid()), int(DecoderWaitingPid()));
    std::fflush(stdout);
    for (;;) ::pause();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
