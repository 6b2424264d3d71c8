// Where the settings file goes and where the data files are read from.
#include "platform/core/SettingsPlaces.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Files.h"
#include "support/Sandbox.h"

namespace {

// The values of the two environment variables as getenv would give them: null for unset, "" for
// set but empty.
struct TUserFolderCase {
  const char* Xdg;
  const char* Home;
  const char* Expected;
};

TEST(SettingsPlaces, UserConfigFolderFollowsTheEnvironment) {
  // An absolute Xdg wins, and a missing final slash is added. Unset, empty or relative, it gives
  // way to .config under Home; if that is not absolute either, the result is empty.
  const TUserFolderCase cases[] = {
      {"/cfg", "/home/ann", "/cfg/Kosmara/"},
      {"/cfg/", "/home/ann", "/cfg/Kosmara/"},
      {nullptr, "/home/ann", "/home/ann/.config/Kosmara/"},
      {"", "/home/ann/", "/home/ann/.config/Kosmara/"},
      {"relative/cfg", "/home/ann", "/home/ann/.config/Kosmara/"},  // invalid, ignored
      {nullptr, nullptr, ""},
      {"relative", "also-relative", ""},
  };
  for (const TUserFolderCase& c : cases)
    EXPECT_EQ(UserConfigFolder(c.Xdg, c.Home), c.Expected)
        << (c.Xdg ? c.Xdg : "(unset)") << " / " << (c.Home ? c.Home : "(unset)");
}

// Searched is the expected UserFolder. It is empty when there is no second folder to look in for
// data files.
struct TPlacesCase {
  bool Writable;
  const char* User;
  const char* Settings;
  const char* Searched;
};

TEST(SettingsPlaces, WritableProgramFolderKeepsEverything) {
  const TPlacesCase cases[] = {
      {true, "/home/ann/.config/Kosmara/", "/opt/kosmara/", ""},
      {false, "/home/ann/.config/Kosmara/", "/home/ann/.config/Kosmara/", "/home/ann/.config/Kosmara/"},
      {true, "", "/opt/kosmara/", ""},
      {false, "", "/opt/kosmara/", ""},  // no home known: the write fails later and is reported
  };
  // Without write access, settings go to the user folder if one is known and otherwise stay with
  // the program.
  for (const TPlacesCase& c : cases) {
    const TSettingsPlaces places = ChooseSettingsPlaces("/opt/kosmara/", c.Writable, c.User);
    EXPECT_EQ(places.ProgramFolder, "/opt/kosmara/");
    EXPECT_EQ(places.SettingsFolder, c.Settings) << c.Writable << " " << c.User;
    EXPECT_EQ(places.UserFolder, c.Searched) << c.Writable << " " << c.User;
  }
}

TEST(SettingsPlaces, DataFilesComeFromTheUserFolderFirst) {
  TSandbox sandbox;
  ForceDirectories(sandbox.File("program/"));
  ForceDirectories(sandbox.File("user/"));
  const std::string program = sandbox.File("program/"), user = sandbox.File("user/");
  sandbox.Write("program/KSPalette.ini", "");
  sandbox.Write("program/KSLang.ini", "");
  sandbox.Write("user/KSLang.ini", "");
  ForceDirectories(user + "Camera.ini");  // a folder is not a file

  // With separate folders the user's copy wins, and a name found there only as a folder falls back
  // to the program folder.
  const TSettingsPlaces separate = ChooseSettingsPlaces(program, false, user);
  EXPECT_EQ(separate.DataFile("KSLang.ini"), user + "KSLang.ini");
  EXPECT_EQ(separate.DataFile("KSPalette.ini"), program + "KSPalette.ini");
  EXPECT_EQ(separate.DataFile("Camera.ini"), program + "Camera.ini");

  // The same user folder is passed, but a writable program folder means that the user's KSLang.ini
  // is ignored.
  const TSettingsPlaces portable = ChooseSettingsPlaces(program, true, user);
  EXPECT_EQ(portable.DataFile("KSLang.ini"), program + "KSLang.ini");
}

TEST(SettingsPlaces, ProbedProgramFolder) {
  TSandbox sandbox;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because the setenv below may invalidate the pointer from getenv. After that, old serves
  // only to tell unset from empty.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", sandbox.File("cfg").c_str(), 1);
  EXPECT_EQ(SettingsPlacesOf(sandbox.Path()).SettingsFolder, sandbox.Path());
  // A folder that cannot be written to (here: one that does not exist) sends the settings home.
  EXPECT_EQ(SettingsPlacesOf(sandbox.File("missing/")).SettingsFolder, sandbox.File("cfg/Kosmara/"));
  // The environment belongs to the whole test process, so it is put back. The checks above are
  // EXPECT and not ASSERT, which would return before this point.
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
