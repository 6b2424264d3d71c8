#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Bitmap32.h"

// The edit history on disk: state n of the picture (the picture after n strokes) is the file
// Folder() + "KOSMtmpBMP" + n + ".bmp", a 32-bit BMP with a 54-byte header, rows top to bottom,
// blue, green, red and alpha per pixel (54 + width * height * 4 bytes). Files below EditCount
// always exist; file EditCount exists once an undo was made from the newest state. It keeps the
// counters and the list of files it wrote; the steps change the two pictures they are given: Work
// (a copy of state EditCount between strokes) and Layer (the picture shown). Only the window's
// thread uses it.
//
// The steps never leave the counters and the pictures out of step: a step whose file cannot be
// written or read throws EFileError (Files.h; what() names the file) and changes none of the
// counters and pictures (a file an undo wrote before its read failed stays listed).
class THistory {
 public:
  // The counters are 16-bit: one opened picture has at most this many steps.
  static constexpr uint16_t kMaxSteps = 65535;

  // folder: this instance's history folder, with a trailing '/'.
  explicit THistory(std::string folder);

  const std::string& Folder() const { return FFolder; }
  // Folder() + "KOSMtmpBMP" + n in decimal without leading zeros + ".bmp".
  std::string FileName(uint16_t n) const;

  // Writes picture's size and pixels (not its blend settings) as state n, replacing an older
  // file of that number, without following a link there; returns the file's name. Throws
  // std::runtime_error with the reason when the file cannot be written completely.
  std::string WriteState(uint16_t n, const TBitmap32& picture) const;
  // Replaces picture's size and pixels with state n (alpha as written); its blend settings stay.
  // Reads rows top to bottom and bottom to top. Throws std::runtime_error when the file is
  // missing, damaged or shorter than its header says; picture is then unchanged.
  void ReadState(uint16_t n, TBitmap32& picture) const;
  // Deletes every file in Folder() whose name begins with "KOSMtmpBMP", whatever follows (the
  // used-products page too); folders are kept and a failed delete is passed over.
  void Clear() const;

  uint16_t EditCount() const { return FEditCount; }        // strokes applied to the picture shown
  uint16_t EditMaxCount() const { return FEditMaxCount; }  // the newest state redo can reach
  // The history files in the order written (a file written again is listed again).
  const std::vector<std::string>& FileList() const { return FFileList; }
  // The counters as after editCount strokes applied out of editMaxCount (editCount <=
  // editMaxCount), the list empty; the files are not touched. Start() begins a new picture.
  void Start(uint16_t editCount = 0, uint16_t editMaxCount = 0);

  enum class TStrokeEnd {
    Recorded,      // a new step: EditCount and EditMaxCount are one more
    JoinedNewest,  // the history was full: the stroke became part of the newest step
  };
  // The end of a stroke painted into Layer: writes Work (the state before the stroke) as state
  // EditCount, Work becomes a copy of Layer (pixels and blend settings), EditCount goes up by one
  // and EditMaxCount becomes EditCount (a redo branch is given up). At kMaxSteps nothing is
  // written and the counters stay; Work still takes Layer.
  TStrokeEnd EndStroke(TBitmap32& Work, const TBitmap32& Layer);
  // One step back. From the newest state, Layer is first written as state EditCount so that redo
  // can return to it. Work and Layer take the pixels of state EditCount - 1 and keep their blend
  // settings. False when there is nothing to undo (EditCount 0).
  bool Undo(TBitmap32& Work, TBitmap32& Layer);
  // One step forward to state EditCount + 1, read as by Undo. False when EditCount is already
  // EditMaxCount.
  bool Redo(TBitmap32& Work, TBitmap32& Layer);

 private:
  // State n read into FScratch, refused (std::runtime_error) unless it has the size of like.
  const TBitmap32& ReadMatching(uint16_t n, const TBitmap32& like) const;

  std::string FFolder;
  uint16_t FEditCount = 0, FEditMaxCount = 0;
  std::vector<std::string> FFileList;
  // Undo and redo read each state into the same memory: a fresh 3 MB buffer per step costs more
  // than reading the file.
  mutable TBitmap32 FScratch;
};
