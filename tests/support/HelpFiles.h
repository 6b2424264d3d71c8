#pragma once
#include <string>

// Help files for tests, made from a compiled one.

// The bytes of helpFile with the middle half of its compressed topic stream overwritten: the
// header, the directory and the uncompressed entries stay sound. Throws when the file has no
// such stream.
std::string HelpFileWithDamagedBody(const std::string& helpFile);
