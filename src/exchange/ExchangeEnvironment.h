#pragma once
#include <string>
#include <vector>

// What an exchange component takes from the running program: the program folder (camera file,
// default result paths) and the command-line parameters (exchange or record files).
struct TExchangeEnvironment {
  std::string ProgramFolder;            // ends with '/'
  std::vector<std::string> Parameters;  // parameters 1 .. n, without the program name

  // This process: the folder of its executable and its command line (/proc/self/cmdline).
  static TExchangeEnvironment OfProcess();
};
