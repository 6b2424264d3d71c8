/*
 * Converts the JPEG options to and from the settings file, with one table giving the sampling
 * names for both directions.
 */
#include "app/SaveOptions.h"

#include <algorithm>

#include "platform/core/IniFile.h"

namespace {

const struct {
  const char* Name;
  TChromaSampling Sampling;
} kSamplings[] = {{"4:4:4", {1, 1}}, {"4:2:2", {2, 1}}, {"4:2:0", {2, 2}}};

}  // namespace

TJpegSaveOptions ReadJpegSaveOptions(const std::string& iniFile) {
  const TIniFile ini(iniFile);
  TJpegSaveOptions options;
  // Clamped on reading too, as the file can be edited by hand: 0 becomes 1 and 250 becomes 100.
  options.Quality = std::clamp(ini.ReadInteger("Save", "JpegQuality", 100), 1, 100);
  const std::string sampling = ini.ReadString("Save", "JpegSampling", "");
  for (const auto& known : kSamplings)
    if (sampling == known.Name) options.Sampling = known.Sampling;
  return options;
}

void WriteJpegSaveOptions(const std::string& iniFile, const TJpegSaveOptions& options) {
  TIniFile ini(iniFile);
  ini.WriteInteger("Save", "JpegQuality", std::clamp(options.Quality, 1, 100));
  // This name is not in the table, so reading it back leaves the default sampling.
  std::string sampling = "photo";
  for (const auto& known : kSamplings)
    if (options.Sampling == known.Sampling) sampling = known.Name;
  ini.WriteString("Save", "JpegSampling", sampling);
}
