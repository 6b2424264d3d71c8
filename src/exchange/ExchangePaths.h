#pragma once
#include <optional>
#include <string>

// Paths in exchange files come from Windows hosts as well as from ours: "\" and "/" are both
// folder separators in them, and a drive ("C:") is a folder part too.

bool IsExchangeSeparator(char c);
// True when the path holds a "/" or "\" or starts with a drive letter and colon.
bool HasFolderPart(const std::string& path);
// The separator that the path uses last; '/' when it uses none.
char LastSeparatorOf(const std::string& path);
// The path with every "\" turned into "/", as this system opens it.
std::string LocalPath(const std::string& path);
// The extension of the path's file name with its dot ("" when none); both separators count.
std::string ExchangeFileExt(const std::string& path);
// The existing regular file that a local path ('/' between folders) names, each of its folder
// and file names matched without regard to case as Windows hosts expect (FoldCase: "MÜLLER"
// finds "Müller"). The exact path wins; otherwise, folder by folder, the exact name is tried
// before the other spellings in byte order. Nothing when no file matches.
std::optional<std::string> FindFileNoCase(const std::string& path);
// The local file that a path from an exchange file names: what FindFileNoCase finds for its
// LocalPath, else that LocalPath itself (so that opening it reports the missing file).
std::string ExchangeFileOnDisk(const std::string& path);
