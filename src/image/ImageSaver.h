#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/ImageMetadata.h"
#include "image/PictureRows.h"
#include "platform/core/Bitmap32.h"
#include "platform/core/Files.h"

// Saving the retouched picture through FreeImage at the size of the opened file. Nothing here
// touches window state.

// FreeImage format and save flags for a file name, by its extension in upper case: .BMP, .PBM,
// .PGM, .PPM, .PNG, .TGA and .TIF with flags 0 (the portable maps in their binary forms); .JPEG
// and .JPG, and anything else (no extension too), JPEG at JPEG_QUALITYSUPERB (quality 100).
struct TSaveFormat {
  int Format;
  int Flags;
};
TSaveFormat SaveFormatFor(const std::string& fileName);

// The picture as the view shows it, at working size (layer's size): base drawn with its blend
// settings onto transparent black, then layer over it with its blend settings and master alpha
// (the comparison opacity). At opacity 255 this is the retouched picture. Where the result is
// fully transparent (base transparent there and nothing of layer showing), its alpha stays 0 and
// its colour is MergePixel(layer's colour, base's colour, opacity) with both taken as opaque, so
// that the colours stored under transparency are kept rather than turned black.
TBitmap32 ComposeForSaving(const TBitmap32& base, const TBitmap32& layer);

// What a long save reports and how it is stopped: called on the saving thread with the share of
// the work done (0 to 1, never falling), or kSaveBusy before a step whose progress cannot be
// told (a format library encoding the picture); returning false stops the save (ESaveCancelled).
using TSaveProgress = std::function<bool(double done)>;
constexpr double kSaveBusy = -1;

// A save stopped through its TSaveProgress; nothing was written.
class ESaveCancelled : public std::runtime_error {
 public:
  ESaveCancelled() : std::runtime_error("The save was cancelled.") {}
};

// How a JPEG is written: libjpeg's quality (1 to 100; 100 keeps the most) and the chroma sampling,
// the opened photograph's when none is given (see TImageMetadata::ChromaSampling).
struct TJpegSaveOptions {
  int Quality = 100;
  std::optional<TChromaSampling> Sampling;
  bool operator==(const TJpegSaveOptions&) const = default;
};

struct TSaveRequest {
  const TBitmap32& Base;   // the unedited picture at working size (the view's bitmap)
  const TBitmap32& Layer;  // the drawing layer's bitmap, its master alpha the comparison opacity
  uint32_t WidthOrig = 0, HeightOrig = 0;  // size of the opened file, in file pixels
  const TImageMetadata& Metadata;          // kept where the format can carry it
  // The finished picture at the opened size (WidthOrig x HeightOrig; std::invalid_argument
  // otherwise), handed on row by row in place of the working picture enlarged: the picture made
  // at full detail from the photograph (see SaveAtFullDetail in the document). Its rows are taken
  // in order while the file's bytes are made; when they fail (EImageLoad), the save ends with that
  // exception and writes nothing.
  // Base and Layer then only tell whether there is anything to save.
  TPictureRows* FullSize = nullptr;
  // Told of the progress as the picture's rows are made, and asked once more before the file is
  // written; none: the save runs to its end.
  TSaveProgress Progress = nullptr;
  // How a JPEG is written.
  TJpegSaveOptions Jpeg = {};
};

enum class TSaveResult : int { Saved, NothingToSave };

// Composes the picture, converts it to 24 bits (alpha dropped), brings it to WidthOrig x
// HeightOrig when its size differs (enlarged with the box filter; FullSize's rows instead when
// given), attaches the metadata and writes it in the
// format SaveFormatFor(fileName) chooses. A JPEG is encoded row by row, so that the picture at full
// size never exists whole. The portable maps hold what their names say: colour
// for .ppm ("P6"); grey for .pgm ("P5"), by FreeImage's conversion 0.2126 R + 0.7152 G +
// 0.0722 B rounded to the nearest; black and white for .pbm ("P4"), black where that grey is
// below 128. The file is replaced only when the whole picture could
// be written; a write that fails leaves an existing file as it was. NothingToSave for an empty
// layer (nothing is written). Throws EFileError (action "save", the file; Error() the system's
// errno when the file could not be written, 0 when the picture could not be encoded; what() names
// the file in quotation marks and the reason) when FreeImage refuses the picture or the file
// cannot be written, EImageLoad when FullSize's rows fail, ESaveCancelled when Progress says
// stop (nothing is written in either case). A JPEG takes
// the chroma sampling of the metadata, and what it can hold of the EXIF block and colour profile
// (see EncodeJpeg). *leftOut, when given, tells what the written file could not carry of the
// metadata: for a JPEG what did not fit, for PNG and TIFF a colour profile their encoder refused.
TSaveResult SaveImageFile(const std::string& fileName, const TSaveRequest& request,
                          TMetadataLeftOut* leftOut = nullptr);
