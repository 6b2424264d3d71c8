// Arbitrary exchange and record files: the input is cut at bytes 0x01 into a first file (an
// exchange file or a record file), a second record file and the camera file of the program
// folder. The first is read by name, then both are read as a command line naming them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/InterfaceBA.h"
#include "fuzz/FuzzFolder.h"

namespace {
constexpr uint8_t kMarker = 0x01;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every record the reader reports can be fetched (a negative count read from a file stays as
// the file says and names no records).
void ReadRecords(const TInterfaceBA& ba) {
  for (int i = 0; i < ba.Count(); ++i) {
    ba.GetImage(i);
    ba.GetSubject(i);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzFolder& folder = TFuzzFolder::Get();
  static const bool made = [&] { return std::filesystem::create_directory(folder.Path() + "prog"); }();
  (void)made;
  const std::vector<std::string_view> parts = SplitInput(data, size, kMarker, 3);
  const std::string first = folder.Write("first.inf", parts[0]);
  const std::string second =
      parts.size() > 1 ? folder.Write("second.inf", parts[1]) : folder.Path() + "second.inf";
  if (parts.size() < 2) folder.Remove("second.inf");
  if (parts.size() > 2)
    folder.Write("prog/Camera.ini", parts[2]);
  else
    folder.Remove("prog/Camera.ini");

  const TExchangeEnvironment environment{
      folder.Path() + "prog/", {first, second, folder.Path() + "none.inf"}, ""};
  {
    TInterfaceBA ba(miReceive, environment);
    Check(ba.ReadFromFile(first) == (ba.Count() > 0));
    ReadRecords(ba);
  }
  TInterfaceBA ba(miReceive, environment);
  ba.CheckIfImagesFromTeachScreen();
  Check(ba.Read() == (ba.Count() > 0));
  ReadRecords(ba);
  ba.GetAdditionalS("Name");
  ba.ProgramCall();
  return 0;
}
