// kosmara-palette-key: prints the integrity key of a palette file, or writes it into
// [Global] "Key" with --write.

#include <strings.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "palette/PaletteKey.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"

namespace {

// Parses the arguments into a constant, a write flag and one file, then computes the file's key.
// With --write the key is stored and checked by reading the file again before anything is reported
// as done. Only a key that passed each requested step reaches standard output, while usage and
// error text goes to standard error, so a script can capture the key alone.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage(const char* problem) {
  std::fprintf(stderr,
               "kosmara-palette-key: %s\n"
               "usage: kosmara-palette-key [--constant C] [--write] FILE\n"
               "  prints the key of the palette FILE for the signed 32-bit constant C\n"
               "  (default %d); --write also stores it as [Global] Key in FILE\n",
               problem, int32_t(KOSMARA_PALETTE_CONSTANT));
  return kExitUsage;
}

bool ParseConstant(const char* text, int32_t& value) {
  // The whole text must be the number: "12x" stops at x and fails, as do an empty text, a leading
  // plus or space, and a value outside 32 bits.
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && ptr != text;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t constant = KOSMARA_PALETTE_CONSTANT;
  bool write = false;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write") {
      write = true;
    } else if (arg == "--constant") {
      // Taking the next argument here, before the option test below sees it, is what lets a
      // negative constant such as -5 through.
      if (++i == argc) return Usage("--constant needs a value");
      if (!ParseConstant(argv[i], constant)) return Usage("the constant must be a signed 32-bit integer");
    } else if (arg == "--help" || arg == "-h") {
      Usage("help");
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (!file.empty()) {
      return Usage("only one palette file may be given");
    } else {
      file = arg;
    }
  }
  if (file.empty()) return Usage("no palette file given");
  if (!FileExists(file)) {
    std::fprintf(stderr, "kosmara-palette-key: no palette file at %s\n", file.c_str());
    return kExitFailure;
  }

  try {
    const std::string key = ComputePaletteKey(file, constant);
    if (write) {
      TIniFile ini(file);
      // The section check comes before the write, so a file that fails it is left unchanged. The
      // comparison ignores case, so [global] passes too.
      const std::vector<std::string> sections = ini.ReadSections();
      if (sections.empty() || strcasecmp(sections.front().c_str(), "Global") != 0) {
        std::fprintf(stderr, "kosmara-palette-key: the first section of %s must be [Global]\n", file.c_str());
        return kExitFailure;
      }
      ini.WriteString("Global", "Key", key);
      // Verified with the same constant the key was computed with. On failure the new key stays in
      // the file, but it isn't printed.
      if (VerifyPaletteKey(file, constant) != TPaletteKeyState::Valid) {
        std::fprintf(stderr, "kosmara-palette-key: the key written into %s does not verify\n", file.c_str());
        return kExitFailure;
      }
    }
    std::printf("%s\n", key.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kosmara-palette-key: %s: %s\n", file.c_str(), e.what());
    return kExitFailure;
  }
  return 0;
}
