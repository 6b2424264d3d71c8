// kosmara-decoder-parent HELPER PICTURE: a program for the tests of decoder helpers ending with the
// program that started them. With the test helper HELPER it starts a helper busy with PICTURE for
// good (test action "hang") and one waiting for the next job, writes their process ids to
// standard output ("busy waiting"), and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "decoder/DecoderJob.h"
#include "decoder/DecoderPool.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // The busy one ends by the program's end, not by its own limit.
  DecoderLimits().CpuSeconds = 600;
  try {
    TDecoderPool pool(argv[1], "hang");
    TDecoderJob busy(pool, argv[2]);
    pool.StartAhead();
    std::printf("%d %d\n", int(busy.Pid()), int(pool.WaitingPid()));
    std::fflush(stdout);
    for (;;) ::pause();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
