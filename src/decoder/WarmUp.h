#pragma once

// Readies the decoder program for its job while it waits for one, so that the job runs as fast as
// in a program that decoded a picture before:
// - allocations below 32 MB (glibc's largest threshold) come from the heap, which keeps what is
//   freed;
// - a small JPEG, wider than the working size, is encoded and then decoded and reduced as a
//   photograph is, so that the decoder's code and tables are loaded.
// Nothing of it fails the program: what cannot be done is left out.
void WarmUpDecoder();

// After WarmUpDecoder: touches 24 MB of the heap, 2 MB at a time, until a job is readable on jobFd: a
// photograph's job then finds its pages present, while a job that comes at once (product pictures come in
// series) does not wait for them.
void TouchHeapUntilJob(int jobFd);
