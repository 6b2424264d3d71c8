/*
 * Fills a sandbox with the files the program reads and redirects TMPDIR into it for the object's
 * life. A palette is written first and signed second, because the key is computed from the
 * finished file.
 */
#include "support/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>

#include "palette/PaletteKey.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;

void SignPalette(const std::string& paletteFile) {
  TIniFile(paletteFile)
      .WriteString("Global", "Key", ComputePaletteKey(paletteFile, KOSMARA_PALETTE_CONSTANT));
}

TProgramFolder::TProgramFolder(bool withPalette) {
  if (const char* old = std::getenv("TMPDIR")) {
    FHadTmpDir = true;
    FOldTmpDir = old;
  }
  // The folder must exist before TMPDIR names it, as temp_directory_path fails on a missing one.
  // FSandbox itself was made earlier, under the old TMPDIR.
  fs::create_directory(FSandbox.File("tmp"));
  setenv("TMPDIR", FSandbox.File("tmp").c_str(), 1);
  fs::copy_file(DataDir() + "KSLang.ini", FSandbox.File("KSLang.ini"));
  if (withPalette) {
    fs::copy_file(DataDir() + "KSPalette.ini", FSandbox.File("KSPalette.ini"));
    SignPalette(FSandbox.File("KSPalette.ini"));
  }
}

TProgramFolder::~TProgramFolder() {
  // The flag tells an unset variable from an empty one. FSandbox is destroyed after this body, so
  // its removal already runs with the old TMPDIR.
  if (FHadTmpDir)
    setenv("TMPDIR", FOldTmpDir.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

void TProgramFolder::UseBundledLanguages() const {
  // copy_file throws when its target exists, so this works once per folder.
  fs::remove(FSandbox.File("KSLang.ini"));
  fs::create_directories(FSandbox.File("lang"));
  fs::copy_file(DataDir() + "KSLang.ini", FSandbox.File("lang/KSLang-en.ini"));
  fs::copy_file(DataDir() + "lang/KSLang-de.ini", FSandbox.File("lang/KSLang-de.ini"));
}

void TProgramFolder::WritePalette(const std::string& content) const {
  const std::string path = FSandbox.Write("KSPalette.ini", content);
  SignPalette(path);
}
