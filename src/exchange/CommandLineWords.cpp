/*
 * Scans the line once, gathering characters in word until a separator ends it. inWord is kept
 * apart from the text because quotes can make an empty word: a "" b gives three words.
 */
#include "exchange/CommandLineWords.h"

std::optional<std::vector<std::string>> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is cleared before reuse.
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) return std::nullopt;
      word.append(line, i + 1, close - i - 1);
      // Stops on the closing quote; the loop's own step then passes it.
      i = close;
      inWord = true;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char next = line[i + 1];
          if (next == '\n') {
            ++i;
            continue;
          }
          // Before any other character the backslash is kept as text.
          if (next == '$' || next == '`' || next == '"' || next == '\\') ++i;
        }
        word += line[i];
      }
      inWord = true;
    } else if (c == '\\') {
      if (i + 1 >= line.size()) return std::nullopt;
      if (line[++i] != '\n') {
        word += line[i];
        inWord = true;
      }
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}
