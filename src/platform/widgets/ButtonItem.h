#pragma once
#include <QString>
#include <functional>

class TCategoryButtons;

// Click handler of a button; when it runs, the sender's SelectedItem() is the clicked button.
using TButtonClickEvent = std::function<void(TCategoryButtons* sender)>;

// One button of a category in TCategoryButtons.
struct TButtonItem {
  QString Caption;      // drawn under the glyph
  QString Hint;         // tooltip
  int ImageIndex = -1;  // glyph in TCategoryButtons::Images(); no glyph when out of range
  TButtonClickEvent OnClick;
};
