/*
 * Decides where settings and data files live from the program folder's writability and two
 * environment variables. SettingsPlacesOf gathers these from the system and hands them to
 * ChooseSettingsPlaces, which looks at nothing but its arguments. DataFile probes the disk on each
 * call, so a file added to the user folder later is still found.
 */
#include "platform/core/SettingsPlaces.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/core/Files.h"

std::string TSettingsPlaces::DataFile(const std::string& name) const {
  if (!UserFolder.empty() && FileExists(UserFolder + name)) return UserFolder + name;
  return ProgramFolder + name;
}

namespace {

// folder must not be empty, because back() is undefined then; both calls below have already
// checked for a leading '/'.
std::string WithSlash(std::string folder) {
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string UserConfigFolder(const char* xdgConfigHome, const char* home) {
  // A relative $XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules ask.
  if (xdgConfigHome && xdgConfigHome[0] == '/') return WithSlash(xdgConfigHome) + "Kosmara/";
  if (home && home[0] == '/') return WithSlash(home) + ".config/Kosmara/";
  return {};
}

TSettingsPlaces ChooseSettingsPlaces(const std::string& programFolder, bool programFolderWritable,
                                     const std::string& userConfigFolder) {
  if (programFolderWritable || userConfigFolder.empty()) return {programFolder, programFolder, {}};
  return {programFolder, userConfigFolder, userConfigFolder};
}

TSettingsPlaces SettingsPlacesOf(const std::string& programFolder) {
  const bool writable = ::access(programFolder.c_str(), W_OK) == 0;
  return ChooseSettingsPlaces(programFolder, writable,
                              UserConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}
