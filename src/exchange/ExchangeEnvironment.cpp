/*
 * Recovers the program's parameters from the zero-separated command line that the kernel provides.
 */
#include "exchange/ExchangeEnvironment.h"

#include <fstream>
#include <iterator>

#include "platform/core/Files.h"

TExchangeEnvironment TExchangeEnvironment::OfProcess() {
  TExchangeEnvironment environment{::ProgramFolder(), {}};
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  bool programName = true;
  // Two zero bytes in a row give an empty parameter, which is kept. An unreadable file gives no
  // bytes and so no parameters.
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    if (!programName) environment.Parameters.push_back(bytes.substr(start, end - start));
    programName = false;
    start = end + 1;
  }
  return environment;
}
