#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Platform services that tests replace. The program installs the Qt versions at start-up
// (InstallQtServices in the widgets library); a test assigns its own functions.

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;
// Marks one of the buttons as the one Enter presses, where a hasty Yes would cost something:
// mbYes | mbNo | DefaultButton(mbNo). Without a mark the dialog chooses.
constexpr TMsgDlgButtons DefaultButton(TMsgDlgBtn button) { return TMsgDlgButtons(button) << 16; }

enum class TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo };

struct TPlatformServices {
  // Modal message box centred on the screen; returns the button pressed (mrCancel when closed).
  std::function<TModalResult(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)> MessageDlg;
  // Ends the program at once without any clean-up. Must not return (a test version throws).
  std::function<void()> FatalStop;
  // Opens a file or web address with the desktop's viewer; false when that failed.
  std::function<bool(const std::string& target)> ShellOpen;
  // Bytes free for the user in the folder's file system; nothing when the query fails.
  std::function<std::optional<uint64_t>(const std::string& folder)> FreeBytes;
};

// The process-wide services; start with plain defaults (no dialogs: MessageDlg answers mrNone,
// FatalStop calls std::_Exit(1), ShellOpen fails, FreeBytes asks the file system).
TPlatformServices& Services();

class EFatalStop : public std::exception {
 public:
  const char* what() const noexcept override { return "fatal stop"; }
};
