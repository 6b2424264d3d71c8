/*
 * Looks texts up by key in a language file whose path is process-wide state, and builds error
 * messages from them. SystemErrorText and FileMessage get their translated words through
 * MessageText, so a new path set by SetMessageFile applies to them from the next call.
 */
#include "platform/core/MessageTexts.h"

#include <cerrno>
#include <cstring>

#include "platform/core/IniFile.h"

namespace {
std::string& File() {
  static std::string file;
  return file;
}
}  // namespace

void SetMessageFile(const std::string& path) { File() = path; }

std::string MessageText(const std::string& key, const std::string& def) {
  if (File().empty()) return def;
  return TIniFile(File()).ReadString("Messages", key, def);
}

std::string SystemErrorText(int error) {
  switch (error) {
    // A used-up disk quota is reported in the same words as a full disk.
    case ENOSPC:
    case EDQUOT:
      return MessageText("ErrorDiskFull", "The disk is full.");
    case EACCES:
    case EPERM:
      return MessageText("ErrorNoPermission", "Access was denied.");
    case EROFS:
      return MessageText("ErrorReadOnly", "The disk is read-only.");
    case ENOENT:
      return MessageText("ErrorNotFound", "The file or folder does not exist.");
    default:
      return std::strerror(error);
  }
}

std::string FileMessage(const std::string& key, const std::string& def, const std::string& path, int error) {
  std::string text = MessageText(key, def);
  text.append("\n\"").append(path).append("\"");
  if (error != 0) text.append("\n").append(SystemErrorText(error));
  return text;
}
