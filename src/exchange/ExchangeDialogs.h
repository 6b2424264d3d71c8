#pragma once
#include <functional>
#include <optional>
#include <string>

// The file and folder dialogs of the exchange component, replaceable in tests. The program
// installs the Qt versions (InstallExchangeQtDialogs in exchange/ui); the plain defaults show
// nothing and choose nothing.
struct TExchangeDialogs {
  // A save-file dialog with the platform's defaults (no filter, name or folder preset); the
  // chosen path, nothing on cancel.
  std::function<std::optional<std::string>()> SaveFileName;
  // A folder dialog without a preset folder in which the user may type a folder that does not
  // exist; it asks whether to create it and creates it when confirmed. The chosen folder as the
  // dialog gives it, nothing on cancel.
  std::function<std::optional<std::string>()> SelectDirectory;
};

TExchangeDialogs& ExchangeDialogs();
