#pragma once
#include <string>

// Where the program keeps its settings file and finds its palette, language and camera files.
// A program folder the user may write (the build tree, a portable copy) holds them all. After a
// system install it may not be written: the settings file then lives in the user's
// configuration folder, and the data files are taken from there when present.
struct TSettingsPlaces {
  std::string ProgramFolder;   // ends with '/'
  std::string SettingsFolder;  // folder of Kosmara.ini, ends with '/'
  std::string UserFolder;      // searched before ProgramFolder; empty when not used

  // UserFolder + name when that file exists, else ProgramFolder + name.
  std::string DataFile(const std::string& name) const;
};

// The user's configuration folder for Kosmara, with a trailing '/': $XDG_CONFIG_HOME/Kosmara/ when
// xdgConfigHome is an absolute path, else $HOME/.config/Kosmara/; empty when neither gives an
// absolute path. Null stands for an unset variable.
std::string UserConfigFolder(const char* xdgConfigHome, const char* home);

// The rule: a writable program folder is used for everything (UserFolder empty); otherwise the
// settings go to userConfigFolder, which is also searched first for the data files. With no user
// folder known the program folder stays in use (a settings write will then fail and be reported).
TSettingsPlaces ChooseSettingsPlaces(const std::string& programFolder, bool programFolderWritable,
                                     const std::string& userConfigFolder);

// The rule for this process: the program folder is probed with access(W_OK), the user folder
// comes from the environment.
TSettingsPlaces SettingsPlacesOf(const std::string& programFolder);
