#pragma once
#include <string>

#include "platform/core/Files.h"

// This running instance's own folder for its history files, so that two instances never delete
// each other's: a new folder "history-XXXXXX" inside the private temporary folder, created mode
// 0700 without following links, and locked (flock) for as long as the instance runs. The lock
// goes with the process, however it ends; a folder whose lock can be taken belongs to an
// instance that no longer runs.
class THistoryFolder {
 public:
  // Removes the folders of instances that no longer run from parent (with a trailing '/'), then
  // creates and locks a folder of this instance there. Throws EFileError when it cannot.
  explicit THistoryFolder(const std::string& parent);
  // Deletes the files in the folder and the folder itself.
  ~THistoryFolder();
  THistoryFolder(const THistoryFolder&) = delete;
  THistoryFolder& operator=(const THistoryFolder&) = delete;

  // With a trailing '/'.
  const std::string& Path() const { return FPath; }

  // Removes every "history-*" folder of parent whose lock is free, with the files in it; the
  // folders of running instances, links and anything that is not a folder stay. Returns the
  // number of folders removed.
  static int RemoveAbandoned(const std::string& parent);

 private:
  std::string FPath;
  TFd FLock;  // the folder, open and locked
};
