/*
 * Holds the one dialog set, whose defaults answer like a cancel.
 */
#include "exchange/ExchangeDialogs.h"

TExchangeDialogs& ExchangeDialogs() {
  static TExchangeDialogs dialogs{
      [] { return std::optional<std::string>(); },
      [] { return std::optional<std::string>(); },
  };
  return dialogs;
}
