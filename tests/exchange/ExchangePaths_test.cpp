// Finding the files that Windows hosts name, whatever the letter case of each folder and name.
#include "exchange/ExchangePaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Files.h"
#include "support/Sandbox.h"

namespace {

TEST(ExchangePaths, FindsFilesWithoutRegardToTheCaseOfAnyName) {
  TSandbox box;
  ASSERT_TRUE(ForceDirectories(box.File("Kunden/Müller")));
  ASSERT_TRUE(ForceDirectories(box.File("Kunden/MÜLLER")));           // a second spelling, without the photo
  ASSERT_TRUE(ForceDirectories(box.File("Kunden/Weiß/Foto 1.png")));  // a folder is no file
  box.Write("Kunden/Müller/Foto 1.png", "p");
  box.Write("Kunden/Müller/foto 2.png", "lower");
  box.Write("Kunden/Müller/Foto 2.png", "exact");
  box.Write("Kunden/Müller/FOTO 2.PNG", "upper");
  const struct {
    std::string asked;
    std::string found;  // empty: nothing
  } cases[] = {
      {"Kunden/Müller/Foto 1.png", "Kunden/Müller/Foto 1.png"},
      {"KUNDEN/MÜLLER/FOTO 1.PNG", "Kunden/Müller/Foto 1.png"},  // the folder that holds it
      {"kunden/müller/foto 1.png", "Kunden/Müller/Foto 1.png"},
      {"Kunden//Müller/./FOTO 1.png", "Kunden/Müller/./Foto 1.png"},
      {"Kunden/Müller/../Müller/foto 1.png", "Kunden/Müller/../Müller/Foto 1.png"},
      {"Kunden/Müller/Foto 2.png", "Kunden/Müller/Foto 2.png"},  // the exact name wins
      {"Kunden/Müller/fOTO 2.png", "Kunden/Müller/FOTO 2.PNG"},  // then byte order
      {"Kunden/Weiß/FOTO 1.PNG", ""},
      {"Kunden/Müller/Foto 3.png", ""},
      {"Kunden/Müller/Foto ?.png", ""},  // no wildcards
      {"Kunden/Müller/", ""},
      {"Kunden/Mueller/Foto 1.png", ""},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> found = FindFileNoCase(box.File(c.asked));
    if (c.found.empty())
      EXPECT_EQ(found, std::nullopt) << c.asked;
    else
      EXPECT_EQ(found, box.File(c.found)) << c.asked;
  }
  EXPECT_EQ(FindFileNoCase(""), std::nullopt);
}

TEST(ExchangePaths, RelativePathsStartInTheCurrentFolder) {
  TSandbox box;
  box.Write("Client.PNG", "p");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(box.Path());
  EXPECT_EQ(FindFileNoCase("client.png"), "Client.PNG");
  EXPECT_EQ(FindFileNoCase("./CLIENT.png"), "./Client.PNG");
  std::filesystem::current_path(before);
}

TEST(ExchangePaths, AnExchangePathIsTheFileOnDiskOrItsLocalForm) {
  TSandbox box;
  ASSERT_TRUE(ForceDirectories(box.File("Kunden/Müller")));
  const std::string photo = box.Write("Kunden/Müller/Foto 1.png", "p");
  EXPECT_EQ(ExchangeFileOnDisk(box.File("KUNDEN\\MÜLLER\\FOTO 1.PNG")), photo);
  EXPECT_EQ(ExchangeFileOnDisk(box.File("Kunden\\Schmidt\\Foto.png")), box.File("Kunden/Schmidt/Foto.png"));
  EXPECT_EQ(ExchangeFileOnDisk(""), "");
}

}  // namespace
