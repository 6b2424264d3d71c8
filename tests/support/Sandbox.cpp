/*
 * Makes a uniquely named folder, reads and writes whole files below it in binary mode, and deletes
 * the tree at the end.
 */
#include "support/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TSandbox::TSandbox() {
  // mkdtemp replaces the X's in place, so it needs this writable string, which then holds the real
  // name.
  std::string templ = (fs::temp_directory_path() / "kosmara-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a sandbox folder");
  FPath = templ + "/";
}

TSandbox::~TSandbox() {
  // With an error code remove_all does not throw on a file system error, which in a destructor
  // would end the run.
  std::error_code ec;
  fs::remove_all(FPath, ec);
}

std::string TSandbox::Write(const std::string& name, const std::string& content) const {
  std::string path = File(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TSandbox::Read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string, with no error.
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string DataDir() { return std::string(KOSMARA_DATA_DIR) + "/"; }
