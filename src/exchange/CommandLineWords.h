#pragma once
#include <optional>
#include <string>
#include <vector>

// Splits a command line into words by the quoting rules of the POSIX shell, without running a
// shell and without any expansion: blanks, tabs and line breaks separate words; '...' keeps
// its text as it stands; "..." keeps its text except that a backslash before $ ` " \ or a line
// break takes that character literally; outside quotes a backslash takes the next character
// literally (a backslash and line break vanish). Adjacent quoted and plain parts form one word;
// "" alone is an empty word. Nothing when a quote is not closed or the line ends in a
// backslash.
std::optional<std::vector<std::string>> SplitCommandLine(const std::string& line);
