#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/CaseFold.h"
#include "platform/core/Files.h"
#include "platform/core/Rounding.h"

// Pure rules of the main window, kept apart from the widgets so they can be checked by number.

// Window edge (Top or Left, screen pixels) from the stored value, so that at least half the
// window stays reachable: half := Round(size / 2); the result lies in [-half, screen - half],
// the lower bound applied first.
inline int ClampWindowEdge(int stored, int size, int screenSize) {
  const int half = static_cast<int>(RoundHalfEven(size / 2.0L));
  int v = stored;
  if (v < -half) v = -half;
  if (v > screenSize - half) v = screenSize - half;
  return v;
}

// Window size (Width or Height, pixels) from the stored value: 1 to the screen's available size,
// so that a damaged settings file cannot ask for a window, and a view buffer, beyond the screen.
inline int ClampWindowSize(int stored, int available) {
  return std::clamp(stored, 1, std::max(1, available));
}

// Warn when fewer than 50 history files fit: 3145782 bytes is one 1024 x 768 history file. The
// count is rounded half to even, so 155716209 bytes (49.5 files) still count as 50.
inline bool IsDiskSpaceLow(uint64_t freeBytes) {
  return RoundHalfEven(static_cast<long double>(static_cast<double>(freeBytes) / 3145782.0)) < 50;
}

struct TCategoryExtent {
  bool Collapsed = false;
  int ItemCount = 0;
};

// Height of the category list in pixels: 25 per collapsed category, otherwise
// rows * 25 + 25 with rows = Trunc((items * 40 + 8) / listWidth + 1.0); cut to
// panelClientHeight - 2 when that is smaller.
inline int CategoryListHeight(const std::vector<TCategoryExtent>& categories, int listWidth,
                              int panelClientHeight) {
  int total = 0;
  for (const TCategoryExtent& c : categories) {
    if (c.Collapsed) {
      total += 25;
    } else {
      const double rows = (c.ItemCount * 40 + 8) / static_cast<double>(listWidth > 0 ? listWidth : 1) + 1.0;
      total += static_cast<int>(rows) * 25 + 25;
    }
  }
  if (panelClientHeight - 2 < total) total = panelClientHeight - 2;
  return total;
}

// View scale of a zoom position (-80 to 80): 10^(position / 100), the quotient as a double and
// the power in long double, returned as a double (the view keeps it as a float).
inline double ZoomScale(int position) {
  return static_cast<double>(std::pow(10.0L, static_cast<long double>(position / 100.0)));
}

// The zoom position as a percentage of the picture's size, as the slider shows it:
// Round(ZoomScale(position) * 100), half to even (126 at 10, 16 at -80, 631 at 80).
inline int ZoomPercent(int position) {
  return static_cast<int>(RoundHalfEven(static_cast<long double>(ZoomScale(position)) * 100));
}

// Zoom positions for a wheel turn of delta (120 per notch): Round(delta / 12), half to even, so
// a notch is 10 positions and a turn under half a position does nothing.
inline int WheelZoomStep(int delta) { return static_cast<int>(RoundHalfEven(delta / 12.0L)); }

// Brush outline radius in view pixels for a spot-size slider value: h = value div 2, then
// Trunc(h * viewScale / spotScale) when spotScale > 1 (a picture kept smaller than the working
// size), Trunc(h * viewScale) otherwise; in long double.
inline int OutlineRadius(int spotSize, float viewScale, double spotScale) {
  const long double scaled = (spotSize / 2) * static_cast<long double>(viewScale);
  return static_cast<int>(spotScale > 1 ? std::trunc(scaled / spotScale) : std::trunc(scaled));
}

// Stored spot size (working-image pixels) of a spot-size slider value: Round(value * spotScale),
// half to even. Opening a picture scales every stored size by the same rule.
inline int StoredSpotSize(int sliderValue, double spotScale) {
  return static_cast<int>(RoundHalfEven(sliderValue * static_cast<long double>(spotScale)));
}

// Every category's stored spot size at a new working scale, each from its spot size as set on
// the slider (never from one already scaled for an earlier picture): StoredSpotSize(setting[i],
// spotScale).
inline std::vector<int> SpotSizesAtScale(const std::vector<int>& settings, double spotScale) {
  std::vector<int> sizes;
  sizes.reserve(settings.size());
  for (const int setting : settings) sizes.push_back(StoredSpotSize(setting, spotScale));
  return sizes;
}

// Spot-size slider value of a stored size: Round(stored / spotScale), half to even; the slider
// then clamps it to its range.
inline int SpotSliderValue(int storedSize, double spotScale) {
  return static_cast<int>(RoundHalfEven(storedSize / static_cast<long double>(spotScale)));
}

// What a save is for: the save command, or the save the unsaved-work question offers before the
// work is left (the window closes or another picture is opened).
enum class TSaveOccasion { Command, BeforeLeaving };

// Master alpha of the drawing layer in the saved picture. The save command writes the picture as
// shown, at the comparison opacity; the save before leaving writes the work at full strength,
// since the comparison opacity is only a way of looking at the work.
inline uint8_t SavedLayerOpacity(TSaveOccasion occasion, uint8_t shownOpacity) {
  return occasion == TSaveOccasion::BeforeLeaving ? 255 : shownOpacity;
}

// The part of the main window's title before its caption: the open picture's file name, " *"
// while there is unsaved work, and " - " ("photo.jpg * - "); empty while no picture is open
// (empty fileName).
inline std::string TitleFilePart(const std::string& fileName, bool unsaved) {
  if (fileName.empty()) return {};
  return fileName + (unsaved ? " *" : "") + " - ";
}

// A rectangle of the desktop in screen pixels.
struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }   // one past the last column
  int Bottom() const { return Top + Height; }  // one past the last row
};

// Where a tool window of width x height opens beside the main window's frame main on the screen
// area screen (its available part): to the right of main with a gap of 8, else to its left, else,
// where neither side has room (a maximised window), in screen's bottom left corner 8 pixels in.
// Beside main its top is main's, moved down or up as far as it takes to stay on screen.
inline std::pair<int, int> PlaceBeside(const TScreenRect& main, int width, int height,
                                       const TScreenRect& screen) {
  constexpr int kGap = 8;
  const int top = std::max(screen.Top, std::min(main.Top, screen.Bottom() - height));
  if (main.Right() + kGap + width <= screen.Right()) return {main.Right() + kGap, top};
  if (main.Left - kGap - width >= screen.Left) return {main.Left - kGap - width, top};
  return {screen.Left + kGap, std::max(screen.Top, screen.Bottom() - kGap - height)};
}

// The name the save dialog offers for the opened file fileName (its name without the folder):
// the same name for a JPEG (extension jpg or jpeg in any case), so that saving over the photograph
// is one confirmation away; otherwise a JPEG of that name, the extension replaced by ".jpg" (added
// when there is none).
inline std::string ProposedSaveName(const std::string& fileName) {
  const std::string extension = FoldCase(ExtractFileExt(fileName));
  if (extension == ".jpg" || extension == ".jpeg") return fileName;
  const size_t stem = fileName.size() - extension.size();  // ".hidden" is a name without extension
  return (stem > 0 ? fileName.substr(0, stem) : fileName) + ".jpg";
}

// The main window's frame made to fit the screen area: along an axis where frame is larger than
// area (a window sized for the screen before its title bar and borders were known, or at a large
// scale factor), it takes area's extent; along the other axis it stays as placed.
inline TScreenRect FitFrame(const TScreenRect& frame, const TScreenRect& area) {
  TScreenRect fitted = frame;
  if (frame.Width > area.Width) {
    fitted.Left = area.Left;
    fitted.Width = area.Width;
  }
  if (frame.Height > area.Height) {
    fitted.Top = area.Top;
    fitted.Height = area.Height;
  }
  return fitted;
}
