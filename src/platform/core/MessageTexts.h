#pragma once
#include <string>

// The one place every message text, dialog title, filter name and status-bar text is read from:
// section [Messages] of the interface language file in use, read per call (a changed file shows
// at the next message). The caller passes the English text as the default, which stands when the
// file or the key is missing.

// The full path of the language file in use; empty (or a missing file) for the built-in texts.
void SetMessageFile(const std::string& path);

// Text of key in [Messages] of the language file in use, def when missing.
std::string MessageText(const std::string& key, const std::string& def);

// The language's words for a system error (errno): the disk is full, no permission, read-only,
// missing; the system's own text for any other.
std::string SystemErrorText(int error);

// A message about a file: key's text (def when missing), then on lines of their own the path in
// quotation marks and, when error is not 0, SystemErrorText(error).
std::string FileMessage(const std::string& key, const std::string& def, const std::string& path,
                        int error = 0);
