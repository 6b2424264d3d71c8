#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/HistoryRecord.h"

// The used-products page: an HTML table of the products the strokes of the current picture
// painted, grouped by category. Building the text touches no file and no window state.

// Where a product row links to when the palette gives the product no address of its own: the
// home page of a public web search engine. No product information goes into it.
extern const char* const kProductSearchAddress;

// The address a product row links to: the product's own Link when it is a web address (http or
// https in any case, followed by a host; no blank or control character anywhere), else
// kProductSearchAddress. Nothing else (javascript:, file:, a path) ever becomes a link.
std::string ProductLinkAddress(const std::string& link);

// folder (with a trailing '/') + "KOSMtmpBMPhtml.html": the name begins with the history prefix,
// so clearing the history files deletes the page too.
std::string UsedProductsFileName(const std::string& folder);

// The page, every line (the last included) ending in CR LF:
//   <HTML>, <BODY>, <H1>Kosmara</H1>, <TABLE BORDER=1 WIDTH=50%>,
//   per category index i in 0 .. categoryCaptions.size() - 1 that a counted product entry names:
//   its caption row, then per listed entry of category i in index order <TR>, the name cell, the
//   colour cell, the link cell (ProductLinkAddress of its Link, with linkText as the words) and
//   </TR>,
//   </TABLE>, </BODY>, </HTML>.
// history[k] describes stroke k + 1. Entries 0 .. editMaxCount - 1 that exist count: an undone
// step that can still be redone does, an abandoned redo branch beyond editMaxCount does not. An
// entry with an empty Caption recorded no product (a restore stroke) and is never listed. An
// entry whose Caption an entry of lower index already has (exact comparison, whatever the
// category) is listed only there. Category captions, names, colour characters, addresses and
// linkText are HTML-escaped.
std::string UsedProductsPage(const std::vector<THistoryRecord>& history, uint16_t editMaxCount,
                             const std::vector<std::string>& categoryCaptions, const std::string& linkText);

// Characters 8-9, 6-7 and 4-5 (counted from 1) of color; characters it lacks give nothing.
// "$00BBGGRR" becomes "RRGGBB", the letters keeping their case.
std::string HtmlColourDigits(const std::string& color);

// text with &, <, > and " written as character references.
std::string HtmlEscape(const std::string& text);
