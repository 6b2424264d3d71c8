/*
 * Builds INI key names from the window, component and property names and looks them up in the
 * window's section of a loaded file.
 */
#include "platform/core/LanguageSection.h"

#include "platform/core/IniFile.h"

TLanguageSection::TLanguageSection(const TMemIniFile& ini, std::string window)
    : FIni(ini), FWindow(std::move(window)) {}

std::string TLanguageSection::WindowCaption() const {
  return FIni.ReadString(FWindow, FWindow + ".Caption", "");
}

std::string TLanguageSection::Text(const std::string& component, const std::string& property) const {
  return FIni.ReadString(FWindow, FWindow + "." + component + "." + property, "");
}

std::optional<std::string> TLanguageSection::Line(const std::string& component, int i) const {
  const std::string v =
      FIni.ReadString(FWindow, FWindow + "." + component + ".lines[" + std::to_string(i) + "]", kKeepLine);
  // Using the marker as default leaves the empty string free to mean a blanked line.
  if (v == kKeepLine) return std::nullopt;
  return v;
}
