/*
 * Builds the used-products page as one string from the stroke history. UsedProductsPage first
 * collects the counted entries that name a product, marking repeats, then goes through the
 * categories and writes the rows of each from that list. Captions, names, colours and links pass
 * through HtmlEscape on their way into the page, and a link goes through ProductLinkAddress before
 * that.
 */
#include "document/UsedProductsReport.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>
#include <utility>

const char* const kProductSearchAddress = "https://duckduckgo.com/";

namespace {

// Characters from (counted from 1) through from + 1 that color has.
std::string Pair(const std::string& color, size_t from) {
  // The test keeps substr from throwing on a start beyond the end. For from = 8, a color of 7
  // characters gives nothing and one of 8 gives a single character.
  return from <= color.size() ? color.substr(from - 1, 2) : std::string();
}

}  // namespace

std::string ProductLinkAddress(const std::string& link) {
  std::string lower;
  for (const char c : link) {
    // The cast to unsigned keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative
    // and so as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return kProductSearchAddress;
    lower += char(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const std::string_view scheme : {"http://", "https://"})
    if (lower.starts_with(scheme) && lower.size() > scheme.size() && lower[scheme.size()] != '/' &&
        lower[scheme.size()] != '\\')
      return link;
  return kProductSearchAddress;
}

std::string UsedProductsFileName(const std::string& folder) { return folder + "KOSMtmpBMPhtml.html"; }

std::string HtmlColourDigits(const std::string& color) {
  return Pair(color, 8) + Pair(color, 6) + Pair(color, 4);
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string UsedProductsPage(const std::vector<THistoryRecord>& history, uint16_t editMaxCount,
                             const std::vector<std::string>& categoryCaptions, const std::string& linkText) {
  // Entries that name a product, in index order, each marked when it is the first with its
  // caption.
  std::vector<std::pair<const THistoryRecord*, bool>> used;
  // The views point into the captions of history, which stays unchanged during the call.
  std::unordered_set<std::string_view> seen;
  // A repeated caption stays in the list, marked false: it gets no row of its own but still brings
  // up the caption row of its category.
  for (size_t k = 0; k < std::min<size_t>(editMaxCount, history.size()); ++k)
    if (!history[k].Caption.empty()) used.emplace_back(&history[k], seen.insert(history[k].Caption).second);

  std::string page;
  const auto line = [&page](const std::string& text) { page += text + "\r\n"; };
  line("<HTML>");
  line("<BODY>");
  line("<H1>Kosmara</H1>");
  line("<TABLE BORDER=1 WIDTH=50%>");
  for (size_t i = 0; i < categoryCaptions.size(); ++i) {
    const auto inCategory = [i](const auto& entry) { return entry.first->Category == i; };
    if (std::none_of(used.begin(), used.end(), inCategory)) continue;
    line("<TR><TD><B>" + HtmlEscape(categoryCaptions[i]) + "</B></TD><TD></TD></TR>");
    for (const auto& entry : used) {
      if (!inCategory(entry) || !entry.second) continue;
      const THistoryRecord* r = entry.first;
      line("<TR>");
      line("<TD>" + HtmlEscape(r->Name) + "</TD>");
      line("<TD BGCOLOR=\"#" + HtmlEscape(HtmlColourDigits(r->Color)) + "\" WIDTH=75></TD>");
      line("<TD><A HREF=\"" + HtmlEscape(ProductLinkAddress(r->Link)) + "\">" + HtmlEscape(linkText) +
           "</A></TD>");
      line("</TR>");
    }
  }
  line("</TABLE>");
  line("</BODY>");
  line("</HTML>");
  return page;
}
