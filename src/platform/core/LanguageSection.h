#pragma once
#include <optional>
#include <string>

class TMemIniFile;

// The texts of one window in the interface language file: section [Window] with the keys
// "Window.Caption", "Window.Component.Caption", "Window.Component.Hint" and
// "Window.Component.lines[i]". Names match without case, as everywhere in INI files.
class TLanguageSection {
 public:
  // The value a line key reads as when it is missing; a line with this value stays as it is.
  static constexpr const char* kKeepLine = "fsdef";

  // ini must outlive this object.
  TLanguageSection(const TMemIniFile& ini, std::string window);

  // The window's caption from the file; empty when the built-in caption stays.
  std::string WindowCaption() const;
  // A component's "Caption" or "Hint" from the file; empty when the built-in text stays.
  std::string Text(const std::string& component, const std::string& property) const;
  // Line i (from 0) of a multi-line box: nothing when the key is missing or reads "fsdef", else
  // the new line, which may be empty (the line is blanked).
  std::optional<std::string> Line(const std::string& component, int i) const;

 private:
  const TMemIniFile& FIni;
  std::string FWindow;
};
