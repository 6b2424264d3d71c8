#pragma once
#include <string>
#include <vector>

// The end of a program started by RunProgramAndWait.
struct TChildResult {
  bool Started = false;  // false: the program could not be started (Error tells why)
  int Error = 0;         // errno of the failed start
  int Status = 0;        // wait status of the ended program (WIFEXITED, WEXITSTATUS, ...)
};

// Starts the program argv[0] (a path: no search of PATH, no shell, so a file that is no
// executable program fails to start) with the arguments argv, the caller's environment and
// current folder and only the standard streams inherited; then blocks, without time limit,
// until it has ended. An empty argv does not start.
TChildResult RunProgramAndWait(const std::vector<std::string>& argv);
