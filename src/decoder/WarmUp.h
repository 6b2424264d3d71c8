#pragma once

// Readies the decoder program for its job while it waits for one, so that the job runs as fast as
// in a program that decoded a picture before:
// - allocations below 32 MB (glibc's largest threshold) come from the heap, which keeps what is
//   freed, and 24 MB of it are touched now, so the job's allocations find their pages present;
// - a small JPEG, wider than the working size, is encoded and then decoded and reduced as a
//   photograph is, so that the decoder's code and tables are loaded.
// Nothing of it fails the program: what cannot be done is left out.
void WarmUpDecoder();
