/*
 * Reads categories, products and their settings from the palette file, and spot settings and
 * category captions from other ini files. The overloads that take a palette path parse the file
 * and pass it to their TMemIniFile counterpart, so a caller with several reads saves work by
 * parsing once and sharing the object.
 */
#include "palette/PaletteFile.h"

#include <algorithm>
#include <climits>

#include "platform/core/IniFile.h"

int GetCategoryCount(const std::string& paletteFile) { return GetCategoryCount(TMemIniFile(paletteFile)); }

int GetCategoryCount(const TMemIniFile& ini) {
  int count = 0;
  // Takes the highest Category number, not how many differ: 1 and 4 give 4 before the cap.
  // Starting from 0 drops negative values.
  for (const std::string& section : ini.ReadSections())
    count = std::max(count, ini.ReadInteger(section, "Category", 0));
  return std::min(count, kMaxCategories);
}

std::vector<TPaletteItem> ReadPaletteItems(const std::string& paletteFile) {
  return ReadPaletteItems(TMemIniFile(paletteFile));
}

std::vector<TPaletteItem> ReadPaletteItems(const TMemIniFile& ini) {
  const std::vector<std::string> sections = ini.ReadSections();
  std::vector<TPaletteItem> items;
  // The first section is not a product, so a file with fewer than two sections has no items.
  if (sections.size() < 2) return items;
  items.reserve(sections.size() - 1);
  for (size_t k = 1; k < sections.size(); ++k) {
    const std::string& s = sections[k];
    TPaletteItem item;
    item.Section = s;
    item.Color = ini.ReadInteger(s, "Color", 0);
    const int category = ini.ReadInteger(s, "Category", -1);
    // Category counts from 1 in the file and from 0 here, so a missing key ends as -2. INT_MIN is
    // kept because subtracting 1 would overflow.
    item.Category = category == INT_MIN ? INT_MIN : category - 1;
    item.Caption = ini.ReadString(s, "Caption", "NA");
    item.Name = ini.ReadString(s, "Name", "NA");
    // Equals the item's position in the returned vector, which lookup by image index relies on.
    item.ImageIndex = int(k - 1);
    items.push_back(std::move(item));
  }
  return items;
}

TProductSettings ReadProductSettings(const std::string& paletteFile, const std::string& section) {
  return ReadProductSettings(TMemIniFile(paletteFile), section);
}

TProductSettings ReadProductSettings(const TMemIniFile& ini, const std::string& section) {
  TProductSettings p;
  p.Alpha = ini.ReadInteger(section, "Alpha", 255);
  p.Weight = ini.ReadInteger(section, "Weight", 1);
  p.Gloss = ini.ReadInteger(section, "Gloss", 0);
  // The two parts are joined as they stand, so FilePath has to bring its own trailing separator.
  p.PicturePath = ini.ReadString(section, "FilePath", "") + ini.ReadString(section, "FileName", "");
  return p;
}

THistoryFields ReadHistoryFields(const std::string& paletteFile, const std::string& section) {
  return ReadHistoryFields(TMemIniFile(paletteFile), section);
}

// Color is kept as text here, while ReadPaletteItems reads the same key as a number.
THistoryFields ReadHistoryFields(const TMemIniFile& ini, const std::string& section) {
  return {ini.ReadString(section, "Name", ""), ini.ReadString(section, "Color", ""),
          ini.ReadString(section, "Link", "")};
}

void ReadSpotSettings(const std::string& iniFile, int n, std::vector<int>& spotSize,
                      std::vector<int>& intensity) {
  const TMemIniFile ini(iniFile);
  // A negative n counts as 0 and leaves both vectors empty.
  const size_t count = size_t(std::max(n, 0));
  spotSize.resize(count);
  intensity.resize(count);
  for (size_t i = 0; i < count; ++i) {
    spotSize[i] = ini.ReadInteger("Spot", "SpotSize" + std::to_string(i), 50);
    intensity[i] = ini.ReadInteger("Spot", "Intensity" + std::to_string(i), 50);
  }
}

std::string CategoryCaption(const std::string& langFile, int i) {
  return TIniFile(langFile).ReadString(
      "FormMain", "FormMain.CategoryButtons.Category" + std::to_string(i) + ".Caption", "");
}
