/*
 * Turns a helper's failure into an image-load error: OutOfMemory keeps its kind, every other
 * failure counts as DecodeFailed.
 */
#include "decoder/DecoderFailure.h"

#include <utility>

EDecoderProcess::EDecoderProcess(TDecoderFailure failure, const std::string& message, std::string program)
    : EImageLoad(failure == TDecoderFailure::OutOfMemory ? TImageLoadError::OutOfMemory
                                                         : TImageLoadError::DecodeFailed,
                 message),
      FFailure(failure),
      FProgram(std::move(program)) {}
