#include "document/HistoryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "platform/core/Files.h"
#include "support/Sandbox.h"

TEST(HistoryFolder, EachInstanceHasItsOwnPrivateFolder) {
  TSandbox box;
  std::string first;
  {
    THistoryFolder a(box.Path()), b(box.Path());
    first = a.Path();
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_EQ(0u, a.Path().rfind(box.Path() + "history-", 0));
    EXPECT_EQ('/', a.Path().back());
    struct stat st;
    ASSERT_EQ(0, ::lstat(first.substr(0, first.size() - 1).c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 0777);

    // A third instance starting now leaves the running ones and their files alone.
    const std::string kept = a.Path() + "KOSMtmpBMP0.bmp";
    std::ofstream(kept) << "state 0";
    THistoryFolder c(box.Path());
    EXPECT_TRUE(FileExists(kept));
    EXPECT_TRUE(DirectoryExists(b.Path()));
  }
  EXPECT_FALSE(DirectoryExists(first));  // gone with its instance, files and all
}

TEST(HistoryFolder, StartUpRemovesOnlyFoldersOfInstancesThatNoLongerRun) {
  TSandbox box;
  // An instance that ended without clean-up (killed, or the fatal start-up stop).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* folder = new THistoryFolder(box.Path());  // never released: the process just ends
    std::ofstream(folder->Path() + "KOSMtmpBMP3.bmp") << "left behind";
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_EQ(1u, FindFiles(box.Path(), "history-*", true).size());

  // Things that are not history folders of an instance stay.
  ASSERT_EQ(0, ::mkdir(box.File("Kosmara").c_str(), 0700));
  box.Write("history-note.txt", "a file");
  ASSERT_EQ(0, ::symlink(box.File("Kosmara").c_str(), box.File("history-link").c_str()));

  THistoryFolder running(box.Path());
  std::vector<std::string> left = FindFiles(box.Path(), "*", true);
  std::sort(left.begin(), left.end());
  const std::string own =
      running.Path().substr(box.Path().size(), running.Path().size() - box.Path().size() - 1);
  std::vector<std::string> expected = {"Kosmara", "history-link", "history-note.txt", own};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, left);
}

TEST(HistoryFolder, RemoveAbandonedCountsWhatItRemoved) {
  TSandbox box;
  ASSERT_EQ(0, ::mkdir(box.File("history-old").c_str(), 0700));
  box.Write("history-old/KOSMtmpBMP0.bmp", "x");
  THistoryFolder running(box.Path());
  box.Write("history-old2", "");  // a file, not a folder
  ASSERT_EQ(0, ::mkdir(box.File("history-old3").c_str(), 0700));
  EXPECT_EQ(1, THistoryFolder::RemoveAbandoned(box.Path()));
  EXPECT_FALSE(DirectoryExists(box.File("history-old")));  // already gone with the start-up
  EXPECT_FALSE(DirectoryExists(box.File("history-old3")));
  EXPECT_TRUE(DirectoryExists(running.Path()));
}
