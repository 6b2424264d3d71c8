/*
 * Accepts a lone parameter when DetectImageFormat is not negative for it; the count test guards
 * front().
 */
#include "exchange/PictureParameter.h"

#include "image/ImageLoader.h"

std::optional<std::string> PictureParameter(const std::vector<std::string>& parameters) {
  if (parameters.size() != 1 || DetectImageFormat(parameters.front()) < 0) return std::nullopt;
  return parameters.front();
}
