// Arbitrary bytes as a compiled help file: opened as the help window opens it, then everything the
// window reads from it (system entry, file list, contents, context map, every stored file).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzFolder.h"
#include "help/ChmFile.h"
#include "help/HelpContents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file =
      TFuzzFolder::Get().Write("Kosmara.chm", std::string_view(reinterpret_cast<const char*>(data), size));
  TChmFile chm;
  if (!chm.Open(file)) return 0;
  (void)chm.Title();
  (void)chm.DefaultTopic();
  const std::string contents = chm.ContentsFile();
  if (const auto hhc = chm.ReadFile(contents)) (void)ParseHelpContents(*hhc);
  for (uint32_t context : {0u, 1u, 1000u, 1001u}) (void)chm.TopicOfContext(context);
  size_t read = 0;
  for (const std::string& path : chm.ListFiles()) {
    if (++read > 64) break;  // keeps each run short
    (void)chm.ReadFile(path);
  }
  return 0;
}
