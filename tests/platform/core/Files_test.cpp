/*
 * Checks the file helpers against a real file system inside a fresh TSandbox folder: the private
 * temporary directory, queries and searches, deletion, name splitting, whole-file reads, atomic
 * writes and descriptor ownership. Tests plant links, pipes, folders and odd permissions, then
 * check both the reported error and what is left on disk. Atomic writes go through a dot-named
 * temporary file that is renamed over the target; TWriteFaultScope makes single steps of that path
 * fail or observes them. TMPDIR is process-wide state, so it is changed only through a scope
 * object.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <system_error>

#include "support/Sandbox.h"
#include "support/WriteFault.h"

namespace {

// Points TMPDIR somewhere for one test and puts it back afterwards.
class TTmpDirOverride {
 public:
  explicit TTmpDirOverride(const std::string& dir) {
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TMPDIR")) FOld = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TTmpDirOverride() {
    if (FOld)
      ::setenv("TMPDIR", FOld->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  // Empty means TMPDIR was not set, which differs from being set to an empty string, so the
  // destructor can unset it again.
  std::optional<std::string> FOld;
};

// Gives search results a fixed order to compare, as directory listings have none to rely on. The
// order is by bytes, so capitals come before small letters.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(Files, TempDirectoryIsPrivate) {
  TSandbox box;
  // The result must have exactly one '/' between TMPDIR and the folder name, whether or not TMPDIR
  // ends in one; the next test sets it with the slash.
  TTmpDirOverride tmp(box.Path().substr(0, box.Path().size() - 1));  // no trailing '/'
  const std::string expected = box.Path() + "kosmara-" + std::to_string(::getuid()) + "/";
  EXPECT_EQ(GetTempDirectory(), expected);
  struct stat st;
  // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
  ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetTempDirectory(), expected);  // an existing private folder is fine
}

TEST(Files, TempDirectoryRefusesUnsafeFolders) {
  const std::string name = "kosmara-" + std::to_string(::getuid());
  struct {
    const char* what;
    // Puts something unacceptable at the path the temporary folder would take. Returns false where
    // the setup is not possible, and the case is then reported and left out. The lambdas capture
    // nothing, which is what lets them convert to a plain function pointer.
    bool (*plant)(const TSandbox& box, const std::string& path);
  } const cases[] = {
      {"link to a folder",
       [](const TSandbox& box, const std::string& path) {
         return ForceDirectories(box.File("elsewhere")) &&
                ::symlink(box.File("elsewhere").c_str(), path.c_str()) == 0;
       }},
      {"plain file", [](const TSandbox& box,
                        const std::string& path) { return !box.Write(ExtractFileName(path), "x").empty(); }},
      {"world-writable folder",
       [](const TSandbox&, const std::string& path) {
         // The mode is set by a separate chmod, because mkdir's mode is reduced by the umask and
         // would usually lose the write bits for others.
         return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), 0777) == 0;
       }},
      {"folder of another user",
       [](const TSandbox&, const std::string& path) {
         // Giving a folder to another user normally needs root, so an ordinary user gets false
         // here.
         return ::mkdir(path.c_str(), 0700) == 0 && ::chown(path.c_str(), ::getuid() + 1, ::getgid()) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own sandbox, since they all plant something at the same name.
    TSandbox box;
    TTmpDirOverride tmp(box.Path());
    if (!c.plant(box, box.File(name))) {
      std::cout << "cannot set up '" << c.what << "' here (needs root); not checked\n";
      continue;
    }
    EXPECT_THROW(GetTempDirectory(), std::system_error);
  }
}

TEST(Files, QueriesAndSearch) {
  TSandbox box;
  box.Write("a.bmp", "12345");
  box.Write("KOSMtmpBMP12.bmp", "");
  box.Write("c.txt", "");
  ASSERT_TRUE(ForceDirectories(box.File("d.bmp/deeper/still")));
  ASSERT_EQ(::symlink(box.File("a.bmp").c_str(), box.File("link").c_str()), 0);
  ASSERT_EQ(::symlink(box.File("gone").c_str(), box.File("dangling").c_str()), 0);

  EXPECT_TRUE(FileExists(box.File("a.bmp")));
  EXPECT_TRUE(FileExists(box.File("link")));
  // Links are followed, so a link counts as a file only if its target exists.
  EXPECT_FALSE(FileExists(box.File("dangling")));
  EXPECT_FALSE(FileExists(box.File("d.bmp")));
  EXPECT_TRUE(DirectoryExists(box.File("d.bmp/deeper")));
  EXPECT_FALSE(DirectoryExists(box.File("a.bmp")));
  EXPECT_FALSE(ForceDirectories(""));
  // A regular file stands where a folder is needed, so the path cannot be created.
  EXPECT_FALSE(ForceDirectories(box.File("a.bmp/sub")));

  EXPECT_EQ(FileSize(box.File("a.bmp")), 5u);
  EXPECT_FALSE(FileSize(box.File("gone")));
  EXPECT_TRUE(FileModificationTime(box.File("a.bmp")).has_value());
  EXPECT_FALSE(FileModificationTime(box.File("gone")));
  // A failed query becomes 0 and fails the comparison too.
  EXPECT_GT(FreeBytesAvailable(box.Path()).value_or(0), 0u);
  EXPECT_FALSE(FreeBytesAvailable(box.File("gone")));

  // The folder d.bmp matches the pattern as well, but folders are listed only when the third
  // argument asks for them.
  EXPECT_EQ(Sorted(FindFiles(box.Path(), "*.bmp")), (std::vector<std::string>{"KOSMtmpBMP12.bmp", "a.bmp"}));
  EXPECT_EQ(Sorted(FindFiles(box.Path(), "*.bmp", true)),
            (std::vector<std::string>{"KOSMtmpBMP12.bmp", "a.bmp", "d.bmp"}));
  // Searching in something that is not a folder gives an empty list, not an error.
  EXPECT_EQ(FindFiles(box.File("c.txt"), "?.txt"), std::vector<std::string>{});
  // The folder may be given without its trailing '/', and the results are bare names either way.
  EXPECT_EQ(FindFiles(box.Path().substr(0, box.Path().size() - 1), "?.txt"),
            std::vector<std::string>{"c.txt"});
}

TEST(Files, SearchWithoutCase) {
  TSandbox box;
  box.Write("Camera.ini", "");
  box.Write("rec[1].INF", "");
  box.Write("rec1.inf", "");
  // This name differs from Camera.ini only in case, so the test needs a file system that tells the
  // two apart.
  ASSERT_TRUE(ForceDirectories(box.File("CAMERA.INI")));
  EXPECT_EQ(FindFiles(box.Path(), "camera.INI"), std::vector<std::string>{});
  EXPECT_EQ(FindFiles(box.Path(), "camera.INI", false, TNameCase::Ignore),
            std::vector<std::string>{"Camera.ini"});
  EXPECT_EQ(Sorted(FindFiles(box.Path(), "camera.INI", true, TNameCase::Ignore)),
            (std::vector<std::string>{"CAMERA.INI", "Camera.ini"}));
  // The brackets in a file's own name are plain characters here; only those in a pattern have a
  // special meaning.
  EXPECT_EQ(Sorted(FindFiles(box.Path(), "REC*.inf", false, TNameCase::Ignore)),
            (std::vector<std::string>{"rec1.inf", "rec[1].INF"}));
  // A quoted class character matches only itself.
  EXPECT_EQ(FindFiles(box.Path(), "REC\\[1\\].inf", false, TNameCase::Ignore),
            std::vector<std::string>{"rec[1].INF"});
  // Letters beyond ASCII too, whatever the locale (tests run in the C locale).
  box.Write("Müller.png", "");
  EXPECT_EQ(FindFiles(box.Path(), "MÜLLER.PNG", false, TNameCase::Ignore),
            std::vector<std::string>{"Müller.png"});
  // Without the Ignore rule, letters beyond ASCII must match exactly as well.
  EXPECT_EQ(FindFiles(box.Path(), "MÜLLER.PNG"), std::vector<std::string>{});
}

TEST(Files, DeletingFilesAndFolders) {
  TSandbox box;
  box.Write("a", "keep");
  ASSERT_EQ(::symlink(box.File("a").c_str(), box.File("link").c_str()), 0);
  ASSERT_TRUE(ForceDirectories(box.File("full/inner")));

  EXPECT_TRUE(DeleteFile(box.File("link")));  // the link goes, its target stays
  EXPECT_EQ(box.Read("a"), "keep");
  EXPECT_FALSE(DeleteFile(box.File("full")));  // never a folder
  EXPECT_TRUE(DirectoryExists(box.File("full/inner")));
  // Only an empty folder is removed, so nested ones have to go from the inside out.
  EXPECT_FALSE(RemoveDir(box.File("full")));  // not empty
  EXPECT_TRUE(RemoveDir(box.File("full/inner")));
  EXPECT_TRUE(RemoveDir(box.File("full")));
  EXPECT_TRUE(DeleteFile(box.File("a")));
  // Deleting a name that is already gone reports false.
  EXPECT_FALSE(DeleteFile(box.File("a")));
}

TEST(Files, FileNameParts) {
  struct {
    // The name is what follows the last '/', and the extension starts at the last dot of that
    // name. The dot in the folder a.b therefore does not count, and a trailing dot is an extension
    // by itself.
    std::string path, name, ext;
  } const cases[] = {
      {"/tmp/x/KOSMtmpBMP3.bmp", "KOSMtmpBMP3.bmp", ".bmp"},
      {"photo.tar.gz", "photo.tar.gz", ".gz"},
      {"/a.b/noext", "noext", ""},
      {"/folder/", "", ""},
      {"trailing.", "trailing.", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
}

TEST(Files, ProgramFolderHoldsTheExecutable) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(DirectoryExists(folder));
  // Ties the test to the name of its own executable: renaming the build target means changing this
  // string.
  EXPECT_TRUE(FileExists(folder + "test_platform_core"));
}

TEST(Files, ReadWholeFileGivesBytesOrTheReason) {
  TSandbox box;
  // The explicit length 5 keeps the zero byte, which would otherwise end the literal after "a".
  // The long tail makes the file too big for one small read.
  const std::string bytes = std::string("a\0b\r\n", 5) + std::string(200000, 'x');
  EXPECT_EQ(ReadWholeFile(box.Write("f", bytes)), bytes);
  EXPECT_EQ(ReadWholeFile(box.Write("empty", "")), "");
  ASSERT_EQ(::mkfifo(box.File("pipe").c_str(), 0600), 0);
  struct {
    std::string path;
    // The expected errno. A device and a pipe are refused with EINVAL, and the pipe without
    // waiting, because no writer ever opens it.
    int error;
  } const failures[] = {
      {box.File("missing"), ENOENT}, {box.Path(), EISDIR}, {"/dev/null", EINVAL}, {box.File("pipe"), EINVAL}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.path);
    try {
      ReadWholeFile(f.path);
      // Reached only if nothing was thrown; without it a read that succeeds would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_EQ(e.Error(), f.error);
      EXPECT_NE(std::string(e.what()).find("cannot read " + f.path + ": "), std::string::npos) << e.what();
    }
  }
}

TEST(Files, WriteFileAtomicallyReplacesWholeOrNotAtAll) {
  TSandbox box;
  const std::string file = box.Write("f", "old");
  // An unusual mode, unlikely to come from the umask, so finding it afterwards shows it was
  // carried over from the old file.
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  // The pieces are joined in order. The middle one needs its length given, as a zero byte alone
  // would make an empty string.
  WriteFileAtomically(file, {"new ", std::string_view("\0", 1), "bytes"});
  EXPECT_EQ(box.Read("f"), std::string("new \0bytes", 10));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  ASSERT_EQ(::symlink(file.c_str(), box.File("link").c_str()), 0);
  WriteFileAtomically(box.File("link"), {"through the link"});
  EXPECT_EQ(box.Read("f"), "through the link");
  ASSERT_EQ(::lstat(box.File("link").c_str(), &st), 0);
  // The new content went to the link's target; a rename over the link itself would have turned it
  // into a regular file.
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ASSERT_TRUE(ForceDirectories(box.File("folder")));
  struct {
    const char* name;
    std::string path;
    // The same link that was written through above is refused with ELOOP under the Refuse rule.
    TLinkRule links;
    // The step named in the error: "create" when the new file cannot be made in its folder,
    // "write" for the other failures.
    const char* action;
    int error;
  } const failures[] = {
      {"link refused", box.File("link"), TLinkRule::Refuse, "write", ELOOP},
      {"missing folder", box.File("none/f"), TLinkRule::Follow, "create", ENOENT},
      {"a folder at the name", box.File("folder"), TLinkRule::Follow, "write", EISDIR},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    try {
      WriteFileAtomically(f.path, {"x"}, f.links);
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_EQ(e.Action(), f.action);
      EXPECT_EQ(e.Error(), f.error);
    }
  }
  EXPECT_EQ(box.Read("f"), "through the link");
  // The failed writes have added no names to the folder.
  EXPECT_EQ(Sorted(FindFiles(box.Path(), "*", true)), (std::vector<std::string>{"f", "folder", "link"}));
}

// A pipe stands for devices too: a test that let the rename through would replace a real device.
TEST(Files, WriteFileAtomicallyRefusesWhatIsNoRegularFile) {
  TSandbox box;
  const std::string fifo = box.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), box.File("to-fifo").c_str()), 0);
  ASSERT_TRUE(ForceDirectories(box.File("folder")));
  ASSERT_EQ(::symlink(box.File("folder").c_str(), box.File("to-folder").c_str()), 0);
  struct {
    const char* name;
    // A link is judged by its target, so to-fifo fails like the pipe and to-folder like a folder.
    int error;
  } const cases[] = {{"fifo", EINVAL}, {"to-fifo", EINVAL}, {"to-folder", EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteFileAtomically(box.File(c.name), {"x"});
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_EQ(e.Action(), "write");
      EXPECT_EQ(e.Error(), c.error);
    }
  }
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  // Replacing the pipe by a rename would have left a regular file at its name.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(FindFiles(box.Path(), ".*").empty());  // no new file left behind
}

TEST(Files, WriteFileAtomicallyFailingAtAnyStepKeepsTheOldFile) {
  TSandbox box;
  struct {
    // The step that fails. An error in making the temporary file is reported as "create", one in
    // any later step as "write", with the errno passed on unchanged.
    TWriteStep step;
    int error;
    const char* action;
  } const cases[] = {{TWriteStep::Create, EACCES, "create"}, {TWriteStep::Create, EROFS, "create"},
                     {TWriteStep::Write, ENOSPC, "write"},   {TWriteStep::Sync, EIO, "write"},
                     {TWriteStep::Close, EDQUOT, "write"},   {TWriteStep::Rename, EACCES, "write"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.step));
    // Written before the fault is armed, so each round starts from the same old content.
    const std::string file = box.Write("f", "old");
    // The path argument limits the fault to f, which is why writing g below succeeds while it is
    // still armed.
    TWriteFaultScope fault(c.step, c.error, "/f");
    try {
      WriteFileAtomically(file, {"new", std::string(100000, 'n')});
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_EQ(e.Action(), c.action);
      EXPECT_EQ(e.Error(), c.error);
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    EXPECT_EQ(box.Read("f"), "old");
    EXPECT_TRUE(FindFiles(box.Path(), ".*").empty());  // the new file is gone
    WriteFileAtomically(box.File("g"), {"other files are written"});
  }
  {
    // Armed to fail any sync, so the write can succeed only if NoSync really leaves that step out.
    TWriteFaultScope fault(TWriteStep::Sync, EIO);
    WriteFileAtomically(box.File("f"), {"no sync asked"}, TLinkRule::Follow, TSyncRule::NoSync);
  }
  EXPECT_EQ(box.Read("f"), "no sync asked");
  WriteFileAtomically(box.File("f"), {"fault gone"});
  EXPECT_EQ(box.Read("f"), "fault gone");
}

// Names up to the folder's limit are written too: the new file's temporary name keeps within the
// same limit, cut between characters.
TEST(Files, WriteFileAtomicallyTakesTheLongestNames) {
  TSandbox box;
  // One byte and 127 two-byte letters make 255 bytes, the usual limit for a name. The leading "a"
  // puts each letter at an odd offset, so cutting at an even length above zero would split one.
  std::string umlauts = "a";
  for (int i = 0; i < 127; ++i) umlauts += "\xC3\xBC";  // "ü", two bytes each
  for (const std::string& name : {std::string(250, 'n'), std::string(255, 'n'), umlauts}) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    std::vector<std::string> temporary;
    {
      // The hook sees each step of the write, and returning 0 lets the step go ahead. Just before
      // the rename the temporary file still exists under its own name, so that is the moment to
      // list it.
      TWriteFaultScope seeTheTemporaryFile([&](TWriteStep step, const std::string&) {
        if (step == TWriteStep::Rename) temporary = FindFiles(box.Path(), ".*");
        return 0;
      });
      WriteFileAtomically(box.File(name), {"a long name"});
    }
    EXPECT_EQ(box.Read(name), "a long name");
    ASSERT_EQ(temporary.size(), 1u);
    EXPECT_LE(temporary[0].size(), 255u);
    // Position 0 is the dot, and the target's name starts right after it.
    EXPECT_EQ(temporary[0].substr(1, 1), name.substr(0, 1));
    // Each "ü" is the byte C3 followed by BC, so unequal counts mean a letter lost its second
    // half.
    EXPECT_EQ(std::count(temporary[0].begin(), temporary[0].end(), '\xC3'),
              std::count(temporary[0].begin(), temporary[0].end(), '\xBC'))
        << "a character cut in two";
    EXPECT_EQ(FindFiles(box.Path(), ".*").size(), 0u);
  }
}

TEST(Files, FdHolderClosesOnceAndMoves) {
  TSandbox box;
  TFd a = OpenForReading(box.Write("f", "abc"));
  ASSERT_TRUE(a.Valid());
  // The raw number is remembered so that its closing can be checked after ownership has moved on.
  const int raw = a.Get();
  char c[3];
  ASSERT_TRUE(ReadAllAt(raw, c, 3, 0));
  EXPECT_FALSE(ReadAllAt(raw, c, 3, 1));  // the file ends first
  // An errno of 0 tells a file that ended early from a read that failed: from offset 1 only two of
  // the three bytes are there.
  EXPECT_EQ(errno, 0);
  TFd b(std::move(a));
  // The moved-from holder must let go, or its destructor would close the descriptor a second time.
  EXPECT_FALSE(a.Valid());
  EXPECT_EQ(b.Get(), raw);
  EXPECT_EQ(b.Close(), 0);
  EXPECT_FALSE(b.Valid());
  EXPECT_EQ(b.Close(), 0);  // nothing left to close
  // fcntl fails on a closed descriptor. Nothing may be opened between the close and this line,
  // since the number could be reused.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
}

TEST(Files, OpenForReadingByItsRules) {
  TSandbox box;
  const std::string file = box.Write("f", "abc");
  ASSERT_EQ(::mkdir(box.File("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(box.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(file.c_str(), box.File("link").c_str()), 0);
  ASSERT_EQ(::symlink(box.File("folder").c_str(), box.File("folder-link").c_str()), 0);
  // noWait matters for the pipe: a blocking open would wait for a writer that never comes.
  const TOpenRules plain, noLinks{.FollowLinks = false}, noWait{.WaitForWriter = false},
      folder{.FollowLinks = false, .FolderOnly = true};
  const struct {
    const char* Name;
    TOpenRules Rules;
    int Error;  // 0: opens
  } cases[] = {
      {"f", plain, 0},     {"link", plain, 0},    {"link", noLinks, ELOOP}, {"missing", plain, ENOENT},
      {"pipe", noWait, 0}, {"folder", folder, 0}, {"f", folder, ENOTDIR},   {"folder-link", folder, ENOTDIR},
  };
  for (const auto& c : cases) {
    // Cleared so that an errno left over from an earlier case cannot pass for this one's.
    errno = 0;
    const TFd fd = OpenForReading(box.File(c.Name), c.Rules);
    EXPECT_EQ(c.Error == 0, fd.Valid()) << c.Name;
    if (c.Error != 0) {
      // The link to a folder is expected to fail with ENOTDIR, not ELOOP, when FolderOnly is
      // combined with links not followed.
      EXPECT_EQ(c.Error, errno) << c.Name;
    } else {
      // Close-on-exec keeps the descriptor from leaking into programs this process starts.
      EXPECT_NE(0, ::fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC) << c.Name;
    }
  }
  char bytes[3];
  // The temporary TFd lives until the end of the full expression, so the descriptor stays open
  // during the read and is closed right after.
  EXPECT_TRUE(ReadAllAt(OpenForReading(box.File("link")).Get(), bytes, 3, 0));
  EXPECT_EQ("abc", std::string(bytes, 3));
}
