#pragma once
#include <string>
#include <vector>

// One line of a help file's table of contents.
struct THelpContentsEntry {
  int Level = 0;      // 0 for the outermost list, one more per nested list
  std::string Name;   // the shown title, entities decoded (UTF-8 as stored)
  std::string Local;  // the topic inside the help file as written ("open.html"); empty for a heading
};

// Reads a table of contents in the sitemap form of compiled help (".hhc"): nested <UL> lists
// whose <OBJECT type="text/sitemap"> items carry "Name" and "Local" parameters. Tags and
// attribute names match without case; anything else in the text is skipped, an unclosed list or
// object ends with the text.
std::vector<THelpContentsEntry> ParseHelpContents(const std::string& sitemap);
