#include "platform/core/Memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(ProcKilobytesField, ValueOfTheNamedLineInBytes) {
  const std::string meminfo =
      "MemTotal:       16318036 kB\nMemFree:          812345 kB\nMemAvailable:    9000000 kB\n"
      "VmData:\t    2048 kB\nBroken: kB\nHugePages_Total:       0\n";
  const struct {
    const char* Key;
    std::optional<uint64_t> Bytes;
  } cases[] = {
      {"MemAvailable", uint64_t(9000000) * 1024},
      {"MemTotal", uint64_t(16318036) * 1024},
      {"VmData", uint64_t(2048) * 1024},  // a tab before the number
      {"HugePages_Total", 0},             // no unit
      {"Mem", std::nullopt},              // a prefix of a key is not the key
      {"Broken", std::nullopt},           // no number
      {"SwapTotal", std::nullopt},        // missing
  };
  for (const auto& c : cases) EXPECT_EQ(c.Bytes, ProcKilobytesField(meminfo, c.Key)) << c.Key;
  EXPECT_EQ(std::nullopt, ProcKilobytesField("Big: 99999999999999999999 kB\n", "Big"));
}

std::string ProcFile(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AvailableMemoryBytes, NoMoreThanTheMachineHas) {
  const auto available = AvailableMemoryBytes();
  ASSERT_TRUE(available.has_value());
  // MemAvailable moves between the two reads; a wide margin keeps the comparison fair.
  EXPECT_LE(*available,
            *ProcKilobytesField(ProcFile("/proc/meminfo"), "MemAvailable") + (uint64_t(256) << 20));
  EXPECT_GT(*available, 0u);
}

// In a child process, whose limit goes with it: a data limit 64 MB above what is in use leaves
// at most 64 MB.
TEST(AvailableMemoryBytes, DataLimitLessWhatIsInUse) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto used = ProcKilobytesField(ProcFile("/proc/self/status"), "VmData");
    struct rlimit limit;
    if (!used || ::getrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(2);
    limit.rlim_cur = rlim_t(*used + (uint64_t(64) << 20));
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(3);
    const auto available = AvailableMemoryBytes();
    ::_exit(available && *available <= (uint64_t(64) << 20) && *available > (uint64_t(32) << 20) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
