#pragma once
#include <cstdint>

// The confinement of the picture decoder program, set up by itself before it reads a byte of the
// picture.

// Whether this build confines at all: builds with AddressSanitizer skip the filter and the
// address-space limit, because the sanitizer's run time maps terabytes of shadow memory and
// calls what it needs when it reports.
bool SandboxAvailable();

// Processor time: SIGXCPU after cpuSeconds, SIGKILL a second later; no core files. Address space:
// at most asBytes (soft and hard, so it can only be lowered afterwards).
void LimitResources(unsigned cpuSeconds, uint64_t asBytes);

// Lowers the address-space limit to bytes (never raises it); allowed under the filter.
void LowerAddressSpace(uint64_t bytes);

// The system-call filter: reading the picture's descriptor, writing the reply channel, sizing and
// writing the shared memory, memory management without executable pages, the end of the process,
// and nothing else. Opening files, sockets, starting programs or processes end the process with
// SIGSYS; anything else not allowed fails with EPERM.
// PrepareSyscallFilter builds it ahead of the job (building takes about half a millisecond, which
// the job then does not wait for); false when it cannot be built. The filter allows signals to this
// process only: it is prepared in the process it is for.
bool PrepareSyscallFilter(int pictureFd, int memoryFd, int replyFd);
// Installs the prepared filter for good (no new privileges); false when none was prepared or it
// could not be installed.
bool InstallSyscallFilter();
