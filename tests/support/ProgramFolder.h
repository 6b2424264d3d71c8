#pragma once
#include <string>

#include "support/Sandbox.h"

// A program folder for window tests: the bundled palette signed for this build's constant, the
// bundled English language file as a KSLang.ini of the user's own (so that the desktop's language
// does not reach the tests), and a private temporary folder (TMPDIR points below the sandbox while
// the object lives). Path() ends with '/'.
class TProgramFolder {
 public:
  // withPalette false leaves the palette out.
  explicit TProgramFolder(bool withPalette = true);
  ~TProgramFolder();

  const std::string& Path() const { return FSandbox.Path(); }
  std::string File(const std::string& name) const { return FSandbox.File(name); }
  // Writes KSPalette.ini with this content and signs it with the key for this build.
  void WritePalette(const std::string& content) const;
  std::string Write(const std::string& name, const std::string& content) const {
    return FSandbox.Write(name, content);
  }
  // The languages as the build lays them out: lang/KSLang-en.ini and lang/KSLang-de.ini, and no
  // KSLang.ini of the user's own.
  void UseBundledLanguages() const;

 private:
  TSandbox FSandbox;
  std::string FOldTmpDir;
  bool FHadTmpDir = false;
};

// Signs a palette file in place with the key for this build's constant.
void SignPalette(const std::string& paletteFile);
