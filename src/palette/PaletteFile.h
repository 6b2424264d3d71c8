#pragma once
#include <string>
#include <vector>

#include "platform/core/Color32.h"

class TMemIniFile;

// Reading the palette file (products), the [Spot] settings and the category captions. Every
// function given a file name parses it once per call; those given a TMemIniFile read the file
// already parsed (TPalette). A missing file, section or key gives the defaults.

// Most categories a palette has: as many headers as a category panel can show. A product whose
// "Category" is higher names no category, like one above the highest category in use.
constexpr int kMaxCategories = 64;

// Highest "Category" (default 0) over all sections, at least 0 and at most kMaxCategories.
int GetCategoryCount(const std::string& paletteFile);
int GetCategoryCount(const TMemIniFile& palette);

// One product section as the category buttons need it.
struct TPaletteItem {
  std::string Section;  // section name: the button caption and the product's identifier
  TColor Color = 0;     // "Color", default 0
  int Category = -2;    // "Category" (default -1) minus 1: 0-based; may be < 0 or >= the count
  std::string Caption;  // "Caption", default "NA": the glyph label
  std::string Name;     // "Name", default "NA": the button hint
  int ImageIndex = 0;   // k - 1 for the k-th section after the first
};

// Every section after the first, in file order, including those whose Category names no
// existing category (the caller skips them; their glyph still takes its image index).
std::vector<TPaletteItem> ReadPaletteItems(const std::string& paletteFile);
std::vector<TPaletteItem> ReadPaletteItems(const TMemIniFile& palette);

// The painting parameters of one product.
struct TProductSettings {
  int Alpha = 255;
  int Weight = 1;
  int Gloss = 0;
  std::string PicturePath;  // "FilePath" followed directly by "FileName" (no separator added)
};
TProductSettings ReadProductSettings(const std::string& paletteFile, const std::string& section);
TProductSettings ReadProductSettings(const TMemIniFile& palette, const std::string& section);

// The history texts of one product, each empty when missing; Color as written.
struct THistoryFields {
  std::string Name;
  std::string Color;
  std::string Link;
};
THistoryFields ReadHistoryFields(const std::string& paletteFile, const std::string& section);
THistoryFields ReadHistoryFields(const TMemIniFile& palette, const std::string& section);

// Resizes both vectors to n (n < 0 counts as 0) and fills element i from [Spot] "SpotSize<i>"
// and "Intensity<i>" of the settings file, default 50.
void ReadSpotSettings(const std::string& iniFile, int n, std::vector<int>& spotSize,
                      std::vector<int>& intensity);

// [FormMain] "FormMain.CategoryButtons.Category<i>.Caption" of the language file, empty when
// missing; i is the 0-based category index.
std::string CategoryCaption(const std::string& langFile, int i);
