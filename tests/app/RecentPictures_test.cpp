// The recent pictures list: most recent first, no repeats, eight at most, and paths kept in the
// settings file exactly as they are, whatever spaces and quotation marks they hold.
#include "app/RecentPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/IniFile.h"
#include "support/Sandbox.h"

namespace {

using TList = std::vector<std::string>;

TEST(RecentPictures, NewestFirstWithoutRepeatsAndEightAtMost) {
  TList list;
  for (int i = 1; i <= 9; ++i) list = WithRecentPicture(list, "/p/" + std::to_string(i) + ".jpg");
  EXPECT_EQ(list, (TList{"/p/9.jpg", "/p/8.jpg", "/p/7.jpg", "/p/6.jpg", "/p/5.jpg", "/p/4.jpg", "/p/3.jpg",
                         "/p/2.jpg"}));
  list = WithRecentPicture(list, "/p/4.jpg");
  EXPECT_EQ(list, (TList{"/p/4.jpg", "/p/9.jpg", "/p/8.jpg", "/p/7.jpg", "/p/6.jpg", "/p/5.jpg", "/p/3.jpg",
                         "/p/2.jpg"}));
  EXPECT_EQ(WithoutRecentPicture(list, "/p/9.jpg").size(), size_t(7));
}

TEST(RecentPictures, PathsTheSettingsFileCannotHoldAreNotListed) {
  const TList list{"/p/a.jpg"};
  EXPECT_EQ(WithRecentPicture(list, "/p/\xff\xfe.jpg"), list);  // not UTF-8
  EXPECT_EQ(WithRecentPicture(list, "/p/a\nb.jpg"), list);
  EXPECT_EQ(WithRecentPicture(list, "/" + std::string(2045, 'x')), list);
  EXPECT_EQ(WithRecentPicture(list, "").size(), size_t(1));
  EXPECT_EQ(WithRecentPicture(list, "/" + std::string(2044, 'x')).size(), size_t(2));
}

TEST(RecentPictures, PathsReadBackExactly) {
  TSandbox sandbox;
  const std::string ini = sandbox.Write("Kosmara.ini", "[FormMain]\nWidth=800\n");
  const TList list{" /p/leading space.jpg", "/p/trailing space.jpg ", "\"/p/quoted.jpg\"", "/p/a=b;c.jpg",
                   "/p/Müller.jpg"};
  WriteRecentPictures(ini, list);
  EXPECT_EQ(ReadRecentPictures(ini), list);
  EXPECT_EQ(TIniFile(ini).ReadInteger("FormMain", "Width", 0), 800);  // the rest stays

  // A shorter list takes the keys after it away.
  WriteRecentPictures(ini, TList{"/p/only.jpg"});
  EXPECT_EQ(ReadRecentPictures(ini), TList{"/p/only.jpg"});
  EXPECT_EQ(TIniFile(ini).ReadSection("RecentFiles"), TList{"File1"});
}

TEST(RecentPictures, RepeatsAndGapsInTheFileAreLeftOut) {
  TSandbox sandbox;
  const std::string ini =
      sandbox.Write("Kosmara.ini",
                    "[RecentFiles]\nFile1=/p/a.jpg\nFile2=\nFile3=/p/a.jpg\nFile4=/p/b.jpg\n"
                    "File9=/p/c.jpg\n");
  EXPECT_EQ(ReadRecentPictures(ini), (TList{"/p/a.jpg", "/p/b.jpg"}));
}

}  // namespace
