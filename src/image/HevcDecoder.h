#pragma once

// libheif's HEVC decoder, libde265, decodes in a worker thread that libheif's own wrapper starts
// for every picture. This wrapper registers libde265 with libheif a second time, at a higher
// priority, decoding in the calling thread: the decoder process's filter allows no new thread.
// Call once, after heif_init (PrepareHeifReader does).
void RegisterHevcDecoder();
