/*
 * Holds one process-wide set of replaceable functions, built on the first call with defaults that
 * need no user interface.
 */
#include "platform/core/Services.h"

#include <cstdlib>

#include "platform/core/Files.h"

TPlatformServices& Services() {
  static TPlatformServices services{
      [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TModalResult::mrNone; },
      [] { std::_Exit(1); },
      [](const std::string&) { return false; },
      [](const std::string& folder) { return FreeBytesAvailable(folder); },
  };
  return services;
}
