#pragma once
#include <string>

// A fresh folder under the system temporary folder for one test, removed with everything in
// it when the object goes away. Path() ends with '/'.
class TSandbox {
 public:
  TSandbox();
  ~TSandbox();
  TSandbox(const TSandbox&) = delete;
  TSandbox& operator=(const TSandbox&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + name; }
  // Writes text (bytes as given) to Path() + name and returns the full path.
  std::string Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;

 private:
  std::string FPath;
};

// Folder of the sources' data files (sample portrait, palette sources), with a trailing '/'.
std::string DataDir();
