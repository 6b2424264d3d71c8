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

// Installs the system-call filter: reading the picture's descriptor, writing the pipe, sizing and
// writing the shared memory, memory management without executable pages, the end of the process, and
// nothing else. Opening files, sockets, starting programs or processes end the process with
// SIGSYS; anything else not allowed fails with EPERM. False when it could not be installed.
bool InstallSyscallFilter(int pictureFd, int memoryFd, int replyFd);
