#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/History.h"
#include "document/HistoryRecord.h"
#include "image/FileIdentity.h"
#include "image/ImageLoader.h"
#include "image/ImageMetadata.h"
#include "image/ImageSaver.h"
#include "image/PictureSource.h"
#include "paint/Gloss.h"
#include "paint/Spot.h"
#include "platform/core/Bitmap32.h"
#include "platform/core/Files.h"

// The used-products record after a history step was made: entry k belongs to step k + 1, so the
// record is cut back (or grown with empty entries) to editMaxCount entries and the entry of step
// editCount becomes product, which is empty (listed by nobody) for a step that laid no product.
// Only the length changes when editCount is 0 or beyond editMaxCount.
void RecordStepProduct(std::vector<THistoryRecord>& record, uint16_t editCount, uint16_t editMaxCount,
                       THistoryRecord product);

// The picture being retouched and everything that belongs to it: the opened file, the working
// photograph, the drawing picture the view shows and the brush paints into, the edit history and
// the used-products record. Qt-free; the main window gathers values from its controls, calls it
// and repaints. Pictures are at working size (bitmap pixels) unless said otherwise.
class TDocument {
 public:
  // source: where the pictures of this document come from (the photograph read again for saving;
  // the window decodes the pictures it opens through it), outlives the document. historyFolder:
  // this instance's history folder, with a trailing '/' (may be set later).
  explicit TDocument(TPictureSource& source, std::string historyFolder = {});
  TPictureSource& Source() const { return FSource; }
  void SetHistoryFolder(std::string historyFolder);
  const std::string& HistoryFolder() const { return FHistoryFolder; }

  // ---- The opened file ----
  std::string sImageFileName;  // empty while no picture is open
  // Size, time and the SHA-256 of the file's bytes when it was opened; nothing when it was
  // unreadable.
  std::optional<TFileIdentity> FileIdentity;
  uint32_t iWidthOrig = 0, iHeightOrig = 0;  // file pixels, upright
  double dSpotScale = 1.0;                   // working size / file size; above 1 when not reduced
  TImageMetadata Metadata;                   // EXIF block and colour profile, kept by saving
  // The photograph at its full size (upright, 32-bit) when the working picture was reduced from
  // it and it could be kept; null otherwise (saving then reads the file again).
  std::shared_ptr<const TBitmap32> Photo;

  // ---- Pictures, all of the working size, drawn blended (merge) ----
  TBitmap32 Bmp32ORIG;  // the photograph as opened
  TBitmap32 Drawing;    // the work: shown by the drawing layer, painted by the brush
  TBitmap32 Bmp32WORK;  // a copy of state EditCount() between strokes
  TGlossMatrix aGlossMatrix;

  // ---- Edit history ----
  // The history's counters and files (see THistory); changed by strokes, undo, redo and opening.
  const THistory& History() const { return FHistory; }
  THistory& History() { return FHistory; }
  uint16_t EditCount() const { return FHistory.EditCount(); }
  uint16_t EditMaxCount() const { return FHistory.EditMaxCount(); }
  std::vector<THistoryRecord> HistoryRecord;  // entry k: the product of step k + 1
  bool isEdited = false;                      // a stroke was painted since the picture was opened
  // The picture as it is now was written or just opened: set by an open from the dialog and by a
  // save, cleared by a stroke; an undo or redo sets it when it arrives at the saved state (the
  // state last written, else the opened one) and clears it otherwise.
  bool isSaved = false;

  // Strokes were painted and the picture as it is now is not saved: the window's title marks it
  // and leaving the work asks first.
  bool HasUnsavedWork() const { return isEdited && !isSaved; }

  bool IsOpen() const { return !sImageFileName.empty(); }

  // Replaces the whole edit state by the decoded picture of path: history files deleted, counters
  // and record emptied, the three pictures the working picture (master alpha 255, the other blend settings
  // kept), gloss marks of its size. isEdited becomes false, isSaved true only for a picture the
  // user chose. Opens the file for reading
  // and keeps it open until the next Open or Close, and reads its identity (nothing when it cannot
  // be read).
  // opened: how the picture came; one the user chose counts as saved (isSaved true).
  enum class TOpened { Given, Chosen };
  void Open(const std::string& path, TLoadedImage image, TOpened opened = TOpened::Given);
  // No picture: the edit state reset and the history files deleted; the history folder stays.
  void Close();

  // One spot of a stroke into the drawing picture (see PaintSpot of Spot.h), over the photograph
  // and the gloss marks; returns the bitmap rectangle it changed, empty when it changed nothing.
  TRect PaintSpot(const TSpotParams& spot);

  // True when the drawing picture holds paint that no history step holds yet.
  bool HasUnrecordedPaint() const;

  enum class TStrokeEnd {
    None,          // nothing was painted since the last step
    Recorded,      // a new step
    JoinedNewest,  // the history is full: the stroke joined the newest step
  };
  // The release of the button that painted the stroke. A stroke already ended by EndHeldStroke
  // makes no second step unless paint came after it. Otherwise see EndStroke.
  TStrokeEnd ReleaseStroke(bool byLeftButton, const THistoryRecord* product, bool glossProduct);
  // Ends a stroke still in progress as its release would (byLeftButton: not the right button
  // alone held); the release that follows makes no second step. None when nothing is unrecorded.
  TStrokeEnd EndHeldStroke(bool byLeftButton, const THistoryRecord* product, bool glossProduct);
  // One history step of the paint in the drawing picture. The picture counts as edited and unsaved
  // first, also when the step fails. A recorded step lists product (the product selected; null
  // when none is) for the left button, an empty entry for the right one (it restores the
  // photograph). A gloss product's marks are cleared. Throws std::runtime_error when the history
  // file cannot be written: the paint stays in the picture and goes into the next step that can be
  // written.
  TStrokeEnd EndStroke(bool byLeftButton, const THistoryRecord* product, bool glossProduct);
  // True when the step made the history full (kMaxSteps steps).
  bool HistoryFull() const { return EditCount() == THistory::kMaxSteps; }

  // One step back or forward; false when there is none. Throws std::runtime_error when a history
  // file cannot be written or read: counters and pictures stay as they were.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return EditCount() > 0; }
  bool CanRedo() const { return EditCount() < EditMaxCount(); }
  // The used-products page has something to list.
  bool HasSteps() const { return EditMaxCount() > 0; }

  // The used-products entry of the step just made (see RecordStepProduct).
  void RecordProduct(THistoryRecord product);

  // How much of the photograph's own detail a save starts from.
  enum class TSaveDetail {
    Full,         // the full-size photograph (Photo, or the file read again) under the make-up
    WorkingSize,  // the working picture enlarged to the opened size
  };
  enum class TSaveOutcome {
    Saved,
    NothingToSave,      // no picture: nothing written
    PhotographChanged,  // the file read again is gone, changed or unreadable: nothing written
    // The file is the one opened, but reading it again failed before the whole photograph was
    // read (its decoder refused, failed or handed on another size): nothing written, an existing
    // file at fileName untouched; PhotographFailure tells why.
    PhotographUnreadable,
  };
  // Writes the retouched picture as fileName at the opened size, the work over the photograph at
  // opacity (0..255). A picture that was reduced starts from the full-size photograph (Full):
  // Photo when kept, otherwise the file read again row by row through Source().FullSizeRows while the
  // picture is written, from the descriptor kept open since Open, only when its identity is still
  // FileIdentity; its rows must be iWidthOrig x iHeightOrig. So a save over the opened file, which
  // puts a new file in its place, costs no detail of the next save, nor does the file's removal;
  // only a change written into the opened file itself is PhotographChanged. A picture that was not
  // reduced saves the same way with either detail. isSaved becomes true when it was written.
  // Throws EFileError when the file cannot be written. progress hears how far the save is and may
  // stop it: ESaveCancelled, nothing written and nothing changed. A save may run on a thread of
  // its own while nothing else touches the document.
  // A JPEG is written as jpeg says.
  TSaveOutcome Save(const std::string& fileName, uint8_t opacity, TSaveDetail detail = TSaveDetail::Full,
                    TSaveProgress progress = {}, const TJpegSaveOptions& jpeg = {});
  // Why the last Save gave PhotographUnreadable: the EImageLoad (or EDecoderProcess) of the
  // photograph's reading; null after any other outcome.
  std::exception_ptr PhotographFailure() const { return FPhotographFailure; }
  // What the file written by the last Save could not carry of Metadata (see TMetadataLeftOut).
  const TMetadataLeftOut& MetadataLeftOut() const { return FMetadataLeftOut; }

 private:
  TPictureSource& FSource;
  std::string FHistoryFolder;
  THistory FHistory;  // the counters and files; keeps its read buffer from one step to the next
  bool FStrokeEndedEarly = false;
  std::exception_ptr FPhotographFailure;
  TMetadataLeftOut FMetadataLeftOut;
  TFd FPhotographFile;  // the opened file as it was opened, whatever takes its name later
  // The history state that was last written (0: the opened picture); none when the states since
  // were given up or changed by a stroke.
  std::optional<uint16_t> FSavedStep;
};
