#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The private folder a fuzz program writes its inputs to, since the readers take file names.
// Made once per process (mkdtemp) and removed when the process ends normally; Path() ends with
// '/'. It lies in /dev/shm where there is one, as the writers sync every file they replace and
// a disk would make each run wait for that.
class TFuzzFolder {
 public:
  static TFuzzFolder& Get() {
    static TFuzzFolder folder;
    return folder;
  }
  const std::string& Path() const { return FPath; }
  // Writes the bytes to Path() + name, replacing the file; returns the full name.
  std::string Write(const std::string& name, std::string_view bytes) {
    const std::string file = FPath + name;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return file;
  }
  // Removes a file written before, so that the next input starts without it.
  void Remove(const std::string& name) { ::unlink((FPath + name).c_str()); }

 private:
  TFuzzFolder() {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(parent) + "/kosmara-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data())) {
        FPath = pattern + "/";
        return;
      }
    }
    std::abort();
  }
  ~TFuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  std::string FPath;
};

// The fuzz input cut at every byte equal to marker: part 0 before the first, and so on; at
// most maxParts parts (the last one keeps any further markers).
inline std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, uint8_t marker,
                                                size_t maxParts) {
  std::vector<std::string_view> parts;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (parts.size() + 1 < maxParts) {
    const size_t at = all.find(char(marker), start);
    if (at == std::string_view::npos) break;
    parts.push_back(all.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(all.substr(start));
  return parts;
}
