// Finding the files that Windows hosts name, whatever the letter case of each folder and name.
#include "exchange/ExchangePaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Files.h"
#include "support/FolderSpellings.h"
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
      {"Kunden/Müller/../Müller/foto 1.png", "Kunden/Müller/Foto 1.png"},  // ".." as Windows means it
      {"Kunden/Weiß/../MÜLLER/../Müller/foto 1.png", "Kunden/Müller/Foto 1.png"},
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

// Folders that differ only in case, and links back to a folder, offered a search that tried every
// combination of spellings: 2^30 for a path through such a pair thirty times.
TEST(ExchangePaths, SpellingsOfOneFolderAreSearchedOnce) {
  TSandbox box;
  ASSERT_TRUE(ForceDirectories(box.File("pair/a")));
  ASSERT_TRUE(ForceDirectories(box.File("pair/A")));
  ASSERT_TRUE(ForceDirectories(box.File("loop")));
  ASSERT_EQ(0, ::symlink(".", box.File("loop/x").c_str()));
  ASSERT_EQ(0, ::symlink(".", box.File("loop/X").c_str()));
  box.Write("loop/Foto.png", "p");
  std::string throughPair = "pair", throughLoop = "loop";
  for (int i = 0; i < 30; ++i) {
    throughPair += "/a/..";
    throughLoop += "/x";
  }
  EXPECT_EQ(FindFileNoCase(box.File(throughPair + "/foto.png")), std::nullopt);
  EXPECT_EQ(FindFileNoCase(box.File(throughLoop + "/missing.png")), std::nullopt);
  EXPECT_EQ(FindFileNoCase(box.File(throughLoop + "/FOTO.png")), box.File(throughLoop + "/Foto.png"));
}

TEST(ExchangePaths, ALookupGivesUpAfterItsLimit) {
  TSandbox box;
  // More spellings of one folder name than a lookup may try, none of them holding the file.
  ASSERT_TRUE(MakeFolderSpellings(box.Path(), "abcdefghijklmn", kMaxPathSearchSteps + 1));
  try {
    FindFileNoCase(box.File("ABCDEFGHIJKLMN/foto.png"));
    ADD_FAILURE() << "no limit";
  } catch (const EPathSearchLimit& e) {
    EXPECT_EQ(box.File("ABCDEFGHIJKLMN/foto.png"), e.Path());
  }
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
