/*
 * Turns the sitemap markup of a help contents file into a flat list of entries, each with its
 * nesting level. ParseHelpContents makes one forward pass from tag to tag and ignores the text
 * between them: list tags move the depth, a sitemap object tag opens an item, param tags fill it
 * and the closing object tag stores it. Attribute picks values out of a tag's text and passes them
 * through DecodeEntities.
 */
#include "help/HelpContents.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/Utf8.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Appends a character reference's code point; nothing for 0 or a number beyond Unicode.
void AppendReference(std::string& out, unsigned long code) {
  if (code != 0 && code <= 0x10FFFF) AppendUtf8(out, char32_t(code));
}

std::string DecodeEntities(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t semi = s[i] == '&' ? s.find(';', i) : std::string::npos;
    // A semicolon more than 10 characters on is not taken as the end of a reference, and the '&'
    // is copied as text.
    if (semi == std::string::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string name = s.substr(i + 1, semi - i - 1);
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (name == "nbsp")
      AppendUtf8(out, U'\u00A0');
    else if (name.size() > 1 && name[0] == '#')
      AppendReference(out, name[1] == 'x' || name[1] == 'X' ? std::strtoul(name.c_str() + 2, nullptr, 16)
                                                            : std::strtoul(name.c_str() + 1, nullptr, 10));
    else {
      // An unknown name keeps its '&', and the rest follows as ordinary characters.
      out += s[i];
      continue;
    }
    // Going on after the semicolon decodes each reference just once, so "&amp;lt;" becomes "&lt;"
    // and not "<".
    i = semi;
  }
  return out;
}

// Value of attribute name (lower case) in the text of one tag, "" when absent.
std::string Attribute(const std::string& tag, const std::string& name) {
  // Lowering keeps the length, so positions found in the copy hold in tag, from which the value is
  // taken with its letter case intact.
  const std::string lower = Lower(tag);
  for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
    // The white space required before the name keeps "name" from matching inside "filename=".
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(lower[at - 1]));
    size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (!starts || p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size()) return {};
    if (tag[p] == '"' || tag[p] == '\'') {
      const size_t close = tag.find(tag[p], p + 1);
      return DecodeEntities(
          tag.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1));
    }
    size_t e = p;
    while (e < tag.size() && !std::isspace(static_cast<unsigned char>(tag[e])) && tag[e] != '>') ++e;
    return DecodeEntities(tag.substr(p, e - p));
  }
  return {};
}

}  // namespace

std::vector<THelpContentsEntry> ParseHelpContents(const std::string& sitemap) {
  std::vector<THelpContentsEntry> entries;
  int depth = 0;
  bool inItem = false;
  THelpContentsEntry item;
  for (size_t at = sitemap.find('<'); at != std::string::npos; at = sitemap.find('<', at + 1)) {
    if (sitemap.compare(at, 4, "<!--") == 0) {
      at = sitemap.find("-->", at);
      if (at == std::string::npos) break;
      continue;
    }
    const size_t close = sitemap.find('>', at);
    if (close == std::string::npos) break;
    const std::string tag = sitemap.substr(at + 1, close - at - 1);
    size_t nameEnd = 0;
    while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd])) &&
           tag[nameEnd] != '/')
      ++nameEnd;
    // The '/' of a closing tag stops the first scan at 0, so a second one starts past it: "/UL"
    // gives the name "/ul".
    if (nameEnd == 0 && tag.size() > 1 && tag[0] == '/') {
      nameEnd = 1;
      while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
    }
    const std::string name = Lower(tag.substr(0, nameEnd));
    if (name == "ul") {
      ++depth;
    } else if (name == "/ul") {
      depth = std::max(0, depth - 1);
    } else if (name == "object" && Lower(Attribute(tag, "type")) == "text/sitemap") {
      inItem = true;
      // An item in the outermost list is met at depth 1 and gets level 0; one outside any list
      // gets 0 too.
      item = THelpContentsEntry{std::max(0, depth - 1), {}, {}};
    } else if (name == "param" && inItem) {
      const std::string param = Lower(Attribute(tag, "name"));
      // The first value that is not empty wins; later params of the same name are ignored.
      if (param == "name" && item.Name.empty())
        item.Name = Attribute(tag, "value");
      else if (param == "local" && item.Local.empty())
        item.Local = Attribute(tag, "value");
    } else if (name == "/object" && inItem) {
      inItem = false;
      // An item with only a name or only a target is kept.
      if (!item.Name.empty() || !item.Local.empty()) entries.push_back(item);
    }
    // Resuming at the '>' keeps a '<' inside the tag's text from being taken for a new tag.
    at = close;
  }
  return entries;
}
