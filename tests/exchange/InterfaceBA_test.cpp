/*
 * Exercises TInterfaceBA, which passes image and subject records, analysis options and result
 * paths between a host and this program through INI files. In send mode a component is filled by
 * setters, written with WriteIni and can start the partner program; in receive mode it is filled
 * by Read or ReadFromFile and refuses the setters. The fixture gives each test a sandbox with a
 * program folder and records the messages shown, so refusals are checked by their texts. Several
 * tests write with one component and read back with another, which holds both sides to the same
 * keys.
 */
#include "exchange/InterfaceBA.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "exchange/ExchangeDialogs.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "support/Sandbox.h"
#include "support/ServiceRecorder.h"
#include "support/TableCases.h"

namespace {

// Expected when a single setter is refused in receive mode. The plural text below belongs to calls
// that stand for more than one setter, and to the two result dialogs.
const std::string kValueRefused =
    "Wert kann nicht gesetzt werden. (Wert kann nur im Modus 'miSend' gesetzt werden";
const std::string kValuesRefused =
    "Werte können nicht gesetzt werden. (Wert kann nur im Modus 'miSend' gesetzt werden";

// A sandbox with a program folder "prog/" and the message service recorded.
class ExchangeTest : public testing::Test {
 protected:
  // Box is a member and therefore ready before this body runs. The folder is needed by the tests
  // that put a camera file into it.
  ExchangeTest() { std::filesystem::create_directory(Box.File("prog")); }

  // Ends with a slash, so expected paths are built by plain concatenation, such as Prog() +
  // "result.txt".
  std::string Prog() const { return Box.File("prog/"); }
  // The parameters stand for the program's command line. The empty last field is the user folder;
  // with it empty, camera settings come from the program folder.
  std::unique_ptr<TInterfaceBA> Make(ModeInterfaceBA mode, std::vector<std::string> parameters = {}) const {
    return std::make_unique<TInterfaceBA>(mode, TExchangeEnvironment{Prog(), std::move(parameters), {}});
  }
  // Reads an exchange file of this content with a fresh receiving component.
  std::unique_ptr<TInterfaceBA> ReadExchange(const std::string& content) const {
    // Hands the file over as the sole command-line parameter. The result of Read is not checked
    // here, because several callers pass files that yield no records.
    auto ba = Make(miReceive, {Box.Write("x.ini", content)});
    ba->Read();
    return ba;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TRecordedMessage& m : Recorder.Messages) texts.push_back(m.Text);
    return texts;
  }

  TSandbox Box;
  TServiceRecorder Recorder;
};

// ---- Construction and records ----

TEST_F(ExchangeTest, ConstructionDefaults) {
  // Both modes must start from the same values. Three result paths are preset from the program
  // folder, while the database path starts empty.
  for (const ModeInterfaceBA mode : {miSend, miReceive}) {
    SCOPED_TRACE(int(mode));
    auto ba = Make(mode);
    EXPECT_EQ(ba->Mode(), mode);
    EXPECT_FALSE(ba->Automatic());
    EXPECT_FALSE(ba->BAResult());
    EXPECT_FALSE(ba->ResultDetail());
    EXPECT_FALSE(ba->ResultImage());
    EXPECT_TRUE(ba->StoppAtEnd());
    EXPECT_TRUE(ba->ResultRequest());
    EXPECT_FALSE(ba->ResultFileAppend());
    EXPECT_EQ(ba->ProgramFile(), "");
    EXPECT_EQ(ba->ResultImageDirectory(), Prog());
    EXPECT_EQ(ba->ResultFile(), Prog() + "result.txt");
    EXPECT_EQ(ba->ResultFileDetail(), Prog() + "detail.txt");
    EXPECT_EQ(ba->ResultFileDB(), "");
    EXPECT_EQ(ba->Count(), 0);
    EXPECT_EQ(ba->GetAdditionalName(0), "");
    EXPECT_TRUE(ba->ProgramFileParameter.empty());
    EXPECT_EQ(ba->Sender, "");
    EXPECT_EQ(ba->Receiver, "");
  }
  EXPECT_TRUE(Recorder.Messages.empty());
  // Pins the size and the numeric values of the mode, so a changed underlying type or a reordered
  // enumerator fails here.
  EXPECT_EQ(sizeof(ModeInterfaceBA), 1u);
  EXPECT_EQ(int(miSend), 1);
  EXPECT_EQ(int(miReceive), 2);
}

// A refused count leaves the records as they were, so a.jpg is still there after 0 and -1. An
// accepted count starts over: record 1 was filled before SetCount(3) and must be blank after it.
TEST_F(ExchangeTest, SetCountResetsRecordsAndRefusesNonPositive) {
  auto ba = Make(miReceive);
  ba->SetCount(2);
  ASSERT_TRUE(ba->SetRecord(1, ba->Image("a.jpg", 1, 2, 3, 4, "db", "d", "t"), ba->Subject("N", "F", "B")));
  for (const int bad : {0, -1}) ba->SetCount(bad);
  EXPECT_EQ(Texts(), std::vector<std::string>(2, "Internal error: TInterfaceBA::SetCount: Count <= 0"));
  EXPECT_EQ(ba->Count(), 2);
  EXPECT_EQ(ba->GetImage(1).FileName, "a.jpg");

  ba->SetCount(3);
  EXPECT_EQ(ba->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const structImage image = ba->GetImage(i);
    EXPECT_EQ(image.FileName + image.Date + image.Time + image.ResultFileDB, "");
    // Fresh records hold -1 in their four numbers. Records read from a file without these keys
    // hold 0 instead, so the two cases can be told apart.
    EXPECT_EQ(image.Pp100MM, -1);
    EXPECT_EQ(image.ExclusionCircleRadiusInPixel, -1);
    EXPECT_EQ(image.ExclusionCircleX0InPixel, -1);
    EXPECT_EQ(image.ExclusionCircleY0InPixel, -1);
    const structSubject subject = ba->GetSubject(i);
    EXPECT_EQ(subject.Name + subject.FirstName + subject.BirthDate, "");
  }
  // With three records the last valid index is 2. Reading beyond it throws, while SetRecord
  // reports the bad index through its return value.
  EXPECT_THROW(ba->GetImage(3), std::out_of_range);
  EXPECT_FALSE(ba->SetRecord(3, structImage{}, structSubject{}));
  EXPECT_FALSE(ba->SetRecord(-1, structImage{}, structSubject{}));
}

// Image and Subject put a value together from their arguments and leave the component's records
// alone; SetRecord is the step that stores it. The distinct numbers 10 to 40 would reveal two
// swapped arguments.
TEST_F(ExchangeTest, BuildersChangeNothing) {
  auto ba = Make(miSend);
  const structImage image = ba->Image("f.jpg", 10, 20, 30, 40, "r.db", "2024-01-02", "10:11");
  const structSubject subject = ba->Subject("Name", "First", "1970");
  EXPECT_EQ(ba->Count(), 0);
  EXPECT_EQ(image.FileName, "f.jpg");
  EXPECT_EQ(image.Pp100MM, 10);
  EXPECT_EQ(image.ExclusionCircleRadiusInPixel, 20);
  EXPECT_EQ(image.ExclusionCircleX0InPixel, 30);
  EXPECT_EQ(image.ExclusionCircleY0InPixel, 40);
  EXPECT_EQ(image.ResultFileDB, "r.db");
  EXPECT_EQ(image.Date, "2024-01-02");
  EXPECT_EQ(image.Time, "10:11");
  EXPECT_EQ(subject.Name + "|" + subject.FirstName + "|" + subject.BirthDate, "Name|First|1970");
}

// Pairs keep the order in which they were added, and a repeated name doesn't replace the earlier
// pair. GetAdditionalS searches by name with letter case; GetAdditionalName and GetAdditionalI
// take an index and return an empty string outside the range.
TEST_F(ExchangeTest, AdditionalPairs) {
  auto ba = Make(miReceive);
  ba->AddAdditional("k", "1");
  ba->AddAdditional("K", "2");
  ba->AddAdditional("k", "3");
  EXPECT_EQ(ba->GetAdditionalS("k"), "3");  // the last pair of that exact name
  EXPECT_EQ(ba->GetAdditionalS("K"), "2");
  EXPECT_EQ(ba->GetAdditionalS("x"), "");
  EXPECT_EQ(ba->GetAdditionalName(1), "K");
  EXPECT_EQ(ba->GetAdditionalI(2), "3");
  EXPECT_EQ(ba->GetAdditionalI(3), "");
  EXPECT_EQ(ba->GetAdditionalName(-1), "");

  EXPECT_TRUE(ba->SetAdditional(2, "z", "9"));
  EXPECT_EQ(ba->GetAdditionalName(2) + ba->GetAdditionalI(2), "z9");
  EXPECT_FALSE(ba->SetAdditional(3, "new", "v"));  // at the pair count: AddAdditional appends
  EXPECT_FALSE(ba->SetAdditional(-1, "new", "v"));
  EXPECT_EQ(ba->GetAdditionalName(3), "");
  EXPECT_EQ(ba->GetAdditionalS("new"), "");

  ba->ClearAdditional();
  EXPECT_EQ(ba->GetAdditionalName(0), "");
  // After clearing, the pair count is 0, so even index 0 is beyond it.
  EXPECT_FALSE(ba->SetAdditional(0, "a", "b"));
}

// ---- Reading exchange files ----

struct TCountCase {
  // These cases vary the lines of [General] and nothing else. The negative count is kept as read,
  // -3, although there are no records behind it; text that is no number counts as 0.
  const char* Name;
  std::string general;
  int count;
};
void PrintTo(const TCountCase& c, std::ostream* os) { *os << c.Name; }

const TCountCase kNoRecordCases[] = {
    {"NoCount", "Sender=Host\n", 0},          {"CountZero", "Count=0\n", 0},
    {"NegativeCountStays", "Count=-3\n", -3}, {"CountNotANumber", "Count=two\n", 0},
    {"CountWithoutValue", "Count=\n", 0},     {"NoGeneralSection", "", 0},
};

// Takes the parameter through WithParamInterface because ExchangeTest already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class NoRecordTest : public ExchangeTest, public testing::WithParamInterface<TCountCase> {};

TEST_P(NoRecordTest, ReadYieldsNothing) {
  // The file does contain sections for record 0, so the missing records follow from the count
  // alone.
  auto ba = Make(miReceive, {Box.Write("x.ini", "[General]\n" + GetParam().general +
                                                    "[Image0]\nImage=a.jpg\n[Subject0]\nFirstname=F\n")});
  EXPECT_FALSE(ba->Read());
  EXPECT_EQ(ba->Count(), GetParam().count);
  EXPECT_THROW(ba->GetImage(0), std::out_of_range);
  EXPECT_TRUE(Recorder.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, NoRecordTest, testing::ValuesIn(kNoRecordCases), CaseName);

// Covers the notations a host may use: "$10" and "0x7" are hexadecimal and give 16 and 7, and "-6"
// keeps its sign. The strings with \xFC are single-byte text that must arrive as UTF-8.
TEST_F(ExchangeTest, ReadsExchangeFile) {
  auto ba = ReadExchange(
      "[General]\r\nSender=Host\r\nReceiver=Kosmara\r\nCount=2\r\n"
      "[Subject0]\r\nName=M\xFCller\r\nFirstname=J\xFCrgen\r\nBirthdate=01.02.1960\r\n"
      "[Image0]\r\nImage=C:\\Bilder\\a.jpg\r\nDate=2024-05-06\r\nTime=12:00\r\nResultFileDB=r.db\r\n"
      "Pp100MM=$10\r\nExclusionCircleRadiusInPixel=5\r\nExclusionCircleX0InPixel=-6\r\n"
      "ExclusionCircleY0InPixel=0x7\r\n"
      "[Image1]\r\nImage=b.jpg\r\n"
      "[Analysis]\r\nAutomatic=1\r\nResult=1\r\nResultDetail=1\r\nResultImage=1\r\nStoppAtEnd=0\r\n"
      "ResultRequest=0\r\nResultFileAppend=1\r\nProg=/bin/false\r\n");
  ASSERT_EQ(ba->Count(), 2);
  EXPECT_EQ(ba->Sender, "Host");
  EXPECT_EQ(ba->Receiver, "Kosmara");
  const structSubject s0 = ba->GetSubject(0);
  EXPECT_EQ(s0.Name, "Müller");  // a Windows-1252 file with CR LF line ends
  EXPECT_EQ(s0.FirstName, "Jürgen");
  EXPECT_EQ(s0.BirthDate, "01.02.1960");
  const structImage i0 = ba->GetImage(0);
  EXPECT_EQ(i0.FileName, "C:\\Bilder\\a.jpg");
  EXPECT_EQ(i0.Date, "2024-05-06");
  EXPECT_EQ(i0.Time, "12:00");
  EXPECT_EQ(i0.ResultFileDB, "r.db");  // only the Analysis key is completed with the folder
  EXPECT_EQ(i0.Pp100MM, 16);
  EXPECT_EQ(i0.ExclusionCircleRadiusInPixel, 5);
  EXPECT_EQ(i0.ExclusionCircleX0InPixel, -6);
  EXPECT_EQ(i0.ExclusionCircleY0InPixel, 7);
  EXPECT_EQ(ba->GetImage(1).FileName, "b.jpg");
  EXPECT_TRUE(ba->Automatic() && ba->BAResult() && ba->ResultDetail() && ba->ResultImage() &&
              ba->ResultFileAppend());
  EXPECT_FALSE(ba->StoppAtEnd() || ba->ResultRequest());
  EXPECT_EQ(ba->ProgramFile(), "");  // "Prog" is not read
  EXPECT_EQ(ba->Mode(), miReceive);
}

// Count=2 is accepted because the file has two sections. There is no [Image1], so record 1 exists
// with empty texts and with 0 for its numbers.
TEST_F(ExchangeTest, CountBeyondSectionsGivesEmptyRecords) {
  auto ba = ReadExchange("[General]\nCount=2\n[Image0]\nImage=a.jpg\nPp100MM=3\n");
  ASSERT_EQ(ba->Count(), 2);
  const structImage image = ba->GetImage(1);
  EXPECT_EQ(image.FileName + image.Date + image.Time + image.ResultFileDB, "");
  EXPECT_EQ(image.Pp100MM, 0);
  EXPECT_EQ(image.ExclusionCircleRadiusInPixel, 0);
  EXPECT_EQ(image.ExclusionCircleX0InPixel, 0);
  EXPECT_EQ(image.ExclusionCircleY0InPixel, 0);
  const structSubject subject = ba->GetSubject(1);
  EXPECT_EQ(subject.Name + subject.FirstName + subject.BirthDate, "");
}

// The writer spells the keys FirstName and BirthDate, while the file in ReadsExchangeFile uses
// Firstname and Birthdate. The reader must find both spellings, so key names are matched without
// letter case.
TEST_F(ExchangeTest, WriterAndReaderKeysAreTheSameEntries) {
  auto sender = Make(miSend);
  sender->Sender = "Host";
  sender->SetCount(1);
  sender->SetRecord(0, sender->Image("a.jpg", 1, 2, 3, 4, "", "", ""), sender->Subject("N", "F", "B"));
  ASSERT_TRUE(sender->WriteIni(Box.File("x.ini")));
  const std::string written = Box.Read("x.ini");
  EXPECT_NE(written.find("FirstName=F"), std::string::npos);
  EXPECT_NE(written.find("BirthDate=B"), std::string::npos);

  auto ba = Make(miReceive);
  ASSERT_TRUE(ba->ReadFromFile(Box.File("x.ini")));
  EXPECT_EQ(ba->GetSubject(0).FirstName, "F");
  EXPECT_EQ(ba->GetSubject(0).BirthDate, "B");
}

struct TPathCase {
  const char* Name;
  std::string analysis;                                     // lines of [Analysis]
  // A function and not a string, because the tables are built at program start, before the test's
  // sandbox and its program folder exist.
  std::function<std::string(const std::string&)> expected;  // from the program folder
};
void PrintTo(const TPathCase& c, std::ostream* os) { *os << c.Name; }

// A folder value ends with exactly one separator after reading. A missing one is added in the
// path's own style, so C:\Results gets a backslash and results a slash, and surplus ones are cut,
// as in /srv/results//. A relative folder is not placed below the program folder.
const TPathCase kFolderCases[] = {
    {"WindowsFolder", "ResultImageDirectory=C:\\Results\n", [](auto&) { return "C:\\Results\\"; }},
    {"WindowsFolderWithSeparator", "ResultImageDirectory=C:\\Results\\\n",
     [](auto&) { return "C:\\Results\\"; }},
    {"LinuxFolder", "ResultImageDirectory=/srv/results\n", [](auto&) { return "/srv/results/"; }},
    {"LinuxFolderWithSeparators", "ResultImageDirectory=/srv/results//\n",
     [](auto&) { return "/srv/results/"; }},
    {"RelativeFolder", "ResultImageDirectory=results\n", [](auto&) { return "results/"; }},
    {"EmptyValueIsOneSeparator", "ResultImageDirectory=\n", [](auto&) { return "/"; }},
    {"MissingKeyIsProgramFolder", "", [](const std::string& prog) { return prog; }},
};

// The program folder is put in front when the name has no folder part. A slash, a backslash or a
// drive letter with its colon counts as one, so D:out.txt stays as it is. An empty value is
// completed too and yields the bare folder, unlike a missing key, which keeps the default file
// name.
const TPathCase kResultFileCases[] = {
    {"PlainNameGetsProgramFolder", "ResultFile=out.txt\n",
     [](const std::string& p) { return p + "out.txt"; }},
    {"WindowsPathStays", "ResultFile=D:\\x\\out.txt\n", [](auto&) { return "D:\\x\\out.txt"; }},
    {"DriveAloneIsFolderPart", "ResultFile=D:out.txt\n", [](auto&) { return "D:out.txt"; }},
    {"AbsolutePathStays", "ResultFile=/var/out.txt\n", [](auto&) { return "/var/out.txt"; }},
    {"RelativePathStays", "ResultFile=sub/out.txt\n", [](auto&) { return "sub/out.txt"; }},
    {"EmptyValueIsProgramFolder", "ResultFile=\n", [](const std::string& p) { return p; }},
    {"MissingKeyIsDefault", "", [](const std::string& p) { return p + "result.txt"; }},
};

class ResultFolderTest : public ExchangeTest, public testing::WithParamInterface<TPathCase> {};
class ResultFileTest : public ExchangeTest, public testing::WithParamInterface<TPathCase> {};

TEST_P(ResultFolderTest, Read) {
  // Count=1 gives the reader a record to read, so that it goes on to the [Analysis] options.
  auto ba = ReadExchange("[General]\nCount=1\n[Analysis]\n" + GetParam().analysis);
  EXPECT_EQ(ba->ResultImageDirectory(), GetParam().expected(Prog()));
}

TEST_P(ResultFileTest, Read) {
  auto ba = ReadExchange("[General]\nCount=1\n[Analysis]\n" + GetParam().analysis);
  EXPECT_EQ(ba->ResultFile(), GetParam().expected(Prog()));
}

INSTANTIATE_TEST_SUITE_P(Values, ResultFolderTest, testing::ValuesIn(kFolderCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Values, ResultFileTest, testing::ValuesIn(kResultFileCases), CaseName);

// The database file follows the same completion rule but has no default name: without its key it
// stays empty and does not become the program folder.
TEST_F(ExchangeTest, DetailAndDatabaseFilesCompleted) {
  auto ba = ReadExchange("[General]\nCount=1\n");
  EXPECT_EQ(ba->ResultFileDetail(), Prog() + "detail.txt");
  EXPECT_EQ(ba->ResultFileDB(), "");
  ba = ReadExchange("[General]\nCount=1\n[Analysis]\nResultFileDetail=d.txt\nResultFileDB=r.db\n");
  EXPECT_EQ(ba->ResultFileDetail(), Prog() + "d.txt");
  EXPECT_EQ(ba->ResultFileDB(), Prog() + "r.db");
  ba = ReadExchange("[General]\nCount=1\n[Analysis]\nResultFileDetail=\\\\srv\\d.txt\nResultFileDB=C:r.db\n");
  EXPECT_EQ(ba->ResultFileDetail(), "\\\\srv\\d.txt");
  EXPECT_EQ(ba->ResultFileDB(), "C:r.db");
}

TEST_F(ExchangeTest, AdditionalPairsEndAtTheFirstGap) {
  // Add2Name is missing, so reading ends after two pairs and the pair numbered 3 is not taken. The
  // refused SetAdditional at index 2 confirms a pair count of 2. A missing value key doesn't end
  // the list; it gives an empty value.
  auto ba = ReadExchange(
      "[General]\nCount=1\n[Additional]\nAdd0Name=a\nAdd0Value=1\nAdd1Name=b\n"
      "Add3Name=d\nAdd3Value=4\n");
  EXPECT_EQ(ba->GetAdditionalName(0) + "=" + ba->GetAdditionalI(0), "a=1");
  EXPECT_EQ(ba->GetAdditionalName(1) + "=" + ba->GetAdditionalI(1), "b=");  // value key missing
  EXPECT_EQ(ba->GetAdditionalName(2), "");
  EXPECT_FALSE(ba->SetAdditional(2, "c", "3"));
  EXPECT_EQ(ba->GetAdditionalS("d"), "");
}

// Files no host should write: nothing crashes, nothing is reserved for records the file cannot
// hold (a count is kept only up to the number of sections in the file).
struct TBadFileCase {
  const char* Name;
  std::string content;
  int count;
};
void PrintTo(const TBadFileCase& c, std::ostream* os) { *os << c.Name; }

// The first file has the sections General, Image0 and Subject0, so its huge count is cut to 3; the
// hexadecimal one has a single section and is cut to 1. 99999999999 doesn't fit an int and reads
// as 0. Sections that differ in letter case are one, so Count=9 becomes 1. The binary content is
// given with a length because it contains zero bytes.
const TBadFileCase kBadFiles[] = {
    {"HugeCountThreeSections", "[General]\nCount=2147483647\n[Image0]\nImage=a.jpg\n[Subject0]\n", 3},
    {"HugeCountAsHex", "[General]\nCount=$7FFFFFFF\n", 1},
    {"CountOverflow", "[General]\nCount=99999999999\n", 0},
    {"KeysWithoutValues", "[General]\nCount=1\nSender\n[Image0]\nImage\nPp100MM=\n[Subject0]\n=F\n", 1},
    {"HundredThousandCharacterValue",
     "[General]\nCount=1\n[Subject0]\nName=" + std::string(100000, 'n') + "\n", 1},
    {"DuplicateSectionsCountOnce", "[General]\nCount=9\n[general]\n[GENERAL]\n", 1},
    {"BinaryGarbage", std::string("\x7F\x45LF\x00\x01[\xFF\xFE]\x00=\x00\n\x89PNG\r\n\x1A\n", 21), 0},
};

class BadExchangeFileTest : public ExchangeTest, public testing::WithParamInterface<TBadFileCase> {};

TEST_P(BadExchangeFileTest, ReadsWhatTheFileHolds) {
  auto ba = ReadExchange(GetParam().content);
  EXPECT_EQ(ba->Count(), GetParam().count);
  for (int i = 0; i < std::max(ba->Count(), 0); ++i) {
    // The name of 100000 characters must have been cut to 2047 bytes or fewer; the other names are
    // empty.
    EXPECT_LE(ba->GetSubject(i).Name.size(), 2047u);
    EXPECT_EQ(ba->GetImage(i).Pp100MM, 0);
  }
  EXPECT_TRUE(Recorder.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadExchangeFileTest, testing::ValuesIn(kBadFiles), CaseName);

TEST_F(ExchangeTest, ReadWithoutFileYieldsNothing) {
  // No parameter, a missing file and a folder all end in a plain false, and the last check of this
  // test shows that no message is raised for them.
  EXPECT_FALSE(Make(miReceive)->Read());
  EXPECT_FALSE(Make(miReceive, {Box.File("missing.ini")})->Read());
  EXPECT_FALSE(Make(miReceive, {Box.Path()})->Read());  // a folder is no file

  // A reused component does not keep records of an earlier read.
  auto ba = Make(miReceive);
  // The first read leaves one record, so the count of 0 after the failed second read shows that
  // records are cleared even when there is nothing to replace them.
  ASSERT_TRUE(ba->ReadFromFile(Box.Write("x.ini", "[General]\nCount=1\n")));
  EXPECT_FALSE(ba->ReadFromFile(Box.File("missing.ini")));
  EXPECT_EQ(ba->Count(), 0);
  EXPECT_TRUE(Recorder.Messages.empty());
}

// ---- Record files ----

TEST_F(ExchangeTest, ReadsRecordFilesWithCameraSettings) {
  // The camera type of a record file selects the section here, without letter case: "cam a" finds
  // [Cam A]. The value $F0 is hexadecimal and becomes 240.
  Box.Write("prog/Camera.ini",
            "[Cam A]\nPp100MM=250\nExclusionCircleRadiusInPixel=40\nExclusionCircleX0InPixel=320\n"
            "ExclusionCircleY0InPixel=$F0\n[Cam B]\nPp100MM=x\n");
  const std::string first = Box.Write(
      "1.inf",
      "[RecordData]\r\nCameratype=cam a\r\nfilename=C:\\Bilder\\1.jpg\r\nAufnahmedatum=06.05.2024\r\n"
      "Name=M\xFCller\r\nVorname=Anna\r\nGeburtsdatum=01.01.1980\r\n");
  const std::string second = Box.Write("2.inf", "[RecordData]\nCameratype=Cam B\nfilename=2.jpg\n");
  const std::string third = Box.Write("3.inf", "[RecordData]\nCameratype=Cam C\nfilename=3.jpg\n");
  // Four parameters give three records. Since the missing file takes no index, the fourth
  // parameter ends up as record 2.
  auto ba = Make(miReceive, {first, second, Box.File("missing.inf"), third});
  ASSERT_TRUE(ba->Read());
  // A parameter naming no file is passed over; the records come from the files that exist.
  ASSERT_EQ(ba->Count(), 3);
  const structImage i0 = ba->GetImage(0);
  EXPECT_EQ(i0.FileName, "C:\\Bilder\\1.jpg");
  EXPECT_EQ(i0.Date, "06.05.2024");
  EXPECT_EQ(i0.Time + i0.ResultFileDB, "");
  EXPECT_EQ(i0.Pp100MM, 250);
  EXPECT_EQ(i0.ExclusionCircleRadiusInPixel, 40);
  EXPECT_EQ(i0.ExclusionCircleX0InPixel, 320);
  EXPECT_EQ(i0.ExclusionCircleY0InPixel, 240);
  const structSubject s0 = ba->GetSubject(0);
  EXPECT_EQ(s0.Name + "|" + s0.FirstName + "|" + s0.BirthDate, "Müller|Anna|01.01.1980");
  EXPECT_EQ(ba->GetImage(1).FileName, "2.jpg");
  EXPECT_EQ(ba->GetImage(1).Pp100MM, 0);  // not a number
  EXPECT_EQ(ba->GetImage(2).FileName, "3.jpg");
  EXPECT_EQ(ba->GetImage(2).Pp100MM, 0);  // no section for the camera
}

// The first camera file found is used alone; the two are not merged. Once the user folder has a
// file with nothing but [B], camera A gets 0, although the program folder's file still holds 7 for
// it.
TEST_F(ExchangeTest, CameraFileOfTheUserFolderComesFirst) {
  std::filesystem::create_directory(Box.File("user"));
  Box.Write("prog/Camera.ini", "[A]\nPp100MM=7\n[B]\nPp100MM=8\n");
  const std::string record = Box.Write("1.inf", "[RecordData]\nCameratype=A\nfilename=1.jpg\n");
  // Builds a new component for each call, so every read searches for the camera file again and
  // nothing carries over from the call before.
  const auto read = [&](const std::string& userFolder) {
    TInterfaceBA ba(miReceive, TExchangeEnvironment{Prog(), {record}, userFolder});
    EXPECT_TRUE(ba.Read());
    return ba.GetImage(0).Pp100MM;
  };
  EXPECT_EQ(read(Box.File("user/")), 7);  // none there: the program folder's
  Box.Write("user/camera.ini", "[B]\nPp100MM=9\n");
  EXPECT_EQ(read(Box.File("user/")), 0);  // the user's file wins, even without the section
  EXPECT_EQ(read(""), 7);
}

// Windows hosts may write the exchange file through the Unicode profile functions: UTF-16
// with a byte-order mark.
TEST_F(ExchangeTest, ReadsAnExchangeFileWrittenInUtf16) {
  const std::u16string text =
      u"[General]\r\nCount=1\r\nSender=Kundenkartei\r\n[Subject0]\r\nName=Müller\r\n"
      u"FirstName=Jürgen\r\n[Image0]\r\nImage=C:\\Kunden\\MÜLLER\\FOTO 1.PNG\r\n";
  // Each 16-bit unit is split into two bytes, high byte first for big-endian. The letter ü,
  // U+00FC, becomes 00 FC or FC 00. The byte-order mark goes through the same loop, so it tells
  // the reader which order was used.
  for (const bool bigEndian : {false, true}) {
    std::string bytes;
    for (const char16_t u : u'\uFEFF' + text) {
      bytes += char(bigEndian ? u >> 8 : u & 0xFF);
      bytes += char(bigEndian ? u & 0xFF : u >> 8);
    }
    auto ba = Make(miReceive, {Box.Write("x.ini", bytes)});
    ASSERT_TRUE(ba->Read()) << bigEndian;
    EXPECT_EQ(ba->Sender, "Kundenkartei");
    EXPECT_EQ(ba->GetSubject(0).Name, "Müller");
    EXPECT_EQ(ba->GetSubject(0).FirstName, "Jürgen");
    EXPECT_EQ(ba->GetImage(0).FileName, "C:\\Kunden\\MÜLLER\\FOTO 1.PNG");
  }
}

TEST_F(ExchangeTest, FileNamesMatchWithoutCase) {
  // Windows hosts name files in any letter case.
  Box.Write("prog/CAMERA.INI", "[A]\nPp100MM=7\n");
  Box.Write("rec1.inf", "[RecordData]\nCameratype=a\nfilename=1.jpg\n");
  // Brackets are legal in file names but form a character set in many wildcard patterns. The name
  // must be found literally, while the question mark below must not match rec1 or rec3.
  Box.Write("Rec[2].Inf", "[RecordData]\nfilename=2.jpg\n");
  Box.Write("rec3.inf", "[RecordData]\nfilename=3.jpg\n");
  auto ba = Make(miReceive, {Box.File("REC1.INF"), Box.File("rec[2].INF"), Box.File("rec?.inf")});
  ASSERT_TRUE(ba->Read());
  ASSERT_EQ(ba->Count(), 2);  // "?" is no wildcard
  EXPECT_EQ(ba->GetImage(0).FileName, "1.jpg");
  EXPECT_EQ(ba->GetImage(0).Pp100MM, 7);
  EXPECT_EQ(ba->GetImage(1).FileName, "2.jpg");
  // The first parameter names no existing file, and a single .inf name would not be enough. The
  // answer comes from the second file, which is found in spite of its letter case and holds record
  // data.
  EXPECT_TRUE(Make(miReceive, {Box.File("x.ini"), Box.File("REC1.inf")})->CheckIfImagesFromTeachScreen());
}

// ReadFromFile accepts both kinds of file. This one has a [RecordData] section and no count, and
// it yields exactly one record.
TEST_F(ExchangeTest, ReadFromFileTakesOneRecordFile) {
  const std::string file = Box.Write("1.inf", "[RecordData]\nCameratype=A\nfilename=1.jpg\nVorname=F\n");
  auto ba = Make(miReceive);
  ASSERT_TRUE(ba->ReadFromFile(file));  // no camera file: the camera values are 0
  ASSERT_EQ(ba->Count(), 1);
  EXPECT_EQ(ba->GetImage(0).FileName, "1.jpg");
  EXPECT_EQ(ba->GetImage(0).Pp100MM, 0);
  EXPECT_EQ(ba->GetSubject(0).FirstName, "F");
}

// ---- Writing ----

TEST_F(ExchangeTest, WriteIniRowsInOrderWithoutDefaults) {
  // Options go to the file when they differ from their defaults, so ResultDetail and StoppAtEnd
  // appear and Automatic does not. Paths are written when they are not empty: ResultFile appears
  // with its preset value, and the emptied ResultFileDetail is left out. The second record has no
  // database file and so gets no ResultFileDB row.
  auto ba = Make(miSend);
  ba->Sender = "Host";
  ba->Receiver = "Kosmara";
  ba->SetCount(2);
  ba->SetRecord(0, ba->Image("a.jpg", 1, 2, 3, 4, "r.db", "d0", "t0"), ba->Subject("N0", "F0", "B0"));
  ba->SetRecord(1, ba->Image("b.jpg", 5, 6, 7, 8, "", "d1", "t1"), ba->Subject("N1", "F1", "B1"));
  ba->SetProgramFile("/opt/p");
  ba->SetResultDetail(true);
  ba->SetStoppAtEnd(false);
  ba->SetResultFileDetail("");
  ba->AddAdditional("k0", "v0");
  ba->AddAdditional("k1", "v1");
  ASSERT_TRUE(ba->WriteIni(Box.File("x.ini")));
  // Compares the whole file, which fixes the order of sections and keys as well. In the image rows
  // Pp100MM comes last, although it is the first number passed to Image.
  EXPECT_EQ(Box.Read("x.ini"),
            "[General]\nCount=2\nSender=Host\nReceiver=Kosmara\n"
            "[Subject0]\nName=N0\nFirstName=F0\nBirthDate=B0\n"
            "[Image0]\nImage=a.jpg\nResultFileDB=r.db\nDate=d0\nTime=t0\nExclusionCircleRadiusInPixel=2\n"
            "ExclusionCircleX0InPixel=3\nExclusionCircleY0InPixel=4\nPp100MM=1\n"
            "[Subject1]\nName=N1\nFirstName=F1\nBirthDate=B1\n"
            "[Image1]\nImage=b.jpg\nDate=d1\nTime=t1\nExclusionCircleRadiusInPixel=6\n"
            "ExclusionCircleX0InPixel=7\nExclusionCircleY0InPixel=8\nPp100MM=5\n"
            "[Analysis]\nProg=/opt/p\nResultDetail=1\nStoppAtEnd=0\nResultFile=" +
                Prog() + "result.txt\nResultImageDirectory=" + Prog() +
                "\n"
                "[Additional]\nAdd0Name=k0\nAdd0Value=v0\nAdd1Name=k1\nAdd1Value=v1\n");
  EXPECT_TRUE(Recorder.Messages.empty());

  // What the sender wrote is what a receiver reads.
  auto back = Make(miReceive);
  ASSERT_TRUE(back->ReadFromFile(Box.File("x.ini")));
  EXPECT_EQ(back->GetImage(0).ResultFileDB, "r.db");
  EXPECT_EQ(back->GetSubject(1).FirstName, "F1");
  EXPECT_TRUE(back->ResultDetail());
  EXPECT_FALSE(back->StoppAtEnd());
  EXPECT_EQ(back->GetAdditionalS("k1"), "v1");
}

TEST_F(ExchangeTest, WriteIniKeepsUntouchedContentAndDropsStaleDatabaseKey) {
  // Prepares a file with more content than the component knows about. WriteIni has to update it in
  // place: Count goes from 5 to 1, and foreign keys, foreign sections and the comment line stay.
  Box.Write("x.ini",
            "; written by the host\r\n[General]\r\nCount=5\r\nVersion=3\r\n"
            "[Image0]\r\nImage=old.jpg\r\nResultFileDB=old.db\r\n"
            "[Analysis]\r\nAutomatic=1\r\nResultRequest=0\r\n[Other]\r\nKeep=me\r\n");
  auto ba = Make(miSend);
  ba->Sender = "Host";
  ba->SetCount(1);
  ASSERT_TRUE(ba->WriteIni(Box.File("x.ini")));
  const TIniFile ini(Box.File("x.ini"));
  EXPECT_EQ(ini.ReadString("General", "Count", ""), "1");
  EXPECT_EQ(ini.ReadString("General", "Version", ""), "3");
  // The fallback texts tell an empty value from a missing key. Image is written with an empty
  // value and so gives "", while ResultFileDB is removed and gives the fallback. Were the old
  // database key left, it would be read as part of the new record.
  EXPECT_EQ(ini.ReadString("Image0", "Image", "?"), "");
  EXPECT_EQ(ini.ReadString("Image0", "ResultFileDB", "missing"), "missing");
  // Options equal to their defaults are not written, so the old values survive.
  EXPECT_EQ(ini.ReadString("Analysis", "Automatic", ""), "1");
  EXPECT_EQ(ini.ReadString("Analysis", "ResultRequest", ""), "0");
  EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "me");
  // Searching backwards from position 0 can match at the start alone, so this tests the beginning
  // of the file. It also shows that the CR LF line ends are kept.
  EXPECT_EQ(Box.Read("x.ini").rfind("; written by the host\r\n[General]\r\nCount=1\r\n", 0), 0u);
}

TEST_F(ExchangeTest, WriteIniRefusals) {
  // The receiver has a sender name and still fails, so that refusal comes from the mode. The
  // second component is in send mode and fails because its Sender is empty. Neither attempt may
  // leave a file behind.
  auto receiver = Make(miReceive);
  receiver->Sender = "Host";
  EXPECT_FALSE(receiver->WriteIni(Box.File("a.ini")));
  auto anonymous = Make(miSend);
  EXPECT_FALSE(anonymous->WriteIni(Box.File("b.ini")));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Error: WriteIni() kann nicht ausgeführt werden. (Kann nur im Modus 'miSend' "
                         "ausgeführt werden",
                         "Error: Sender is missing. WriteIni() kann nicht ausgeführt werden."}));
  EXPECT_EQ(Recorder.Messages[0].Type, TMsgDlgType::mtCustom);
  EXPECT_EQ(Recorder.Messages[0].Buttons, TMsgDlgButtons(mbOK));
  EXPECT_FALSE(FileExists(Box.File("a.ini")));
  EXPECT_FALSE(FileExists(Box.File("b.ini")));
}

// ---- Modes and presets ----

TEST_F(ExchangeTest, ReceiveModeRefusesEverySetter) {
  auto ba = Make(miReceive);
  // Each entry passes a value that differs from the one set at construction, so a setter that
  // worked in spite of the mode would show up in the checks at the end.
  const std::function<void(TInterfaceBA&)> setters[] = {
      [](TInterfaceBA& b) { b.SetAutomatic(true); },
      [](TInterfaceBA& b) { b.SetBAResult(true); },
      [](TInterfaceBA& b) { b.SetResultDetail(true); },
      [](TInterfaceBA& b) { b.SetResultImage(true); },
      [](TInterfaceBA& b) { b.SetStoppAtEnd(false); },
      [](TInterfaceBA& b) { b.SetResultRequest(false); },
      [](TInterfaceBA& b) { b.SetResultFileAppend(true); },
      [](TInterfaceBA& b) { b.SetResultFile("x"); },
      [](TInterfaceBA& b) { b.SetResultFileDetail("x"); },
      [](TInterfaceBA& b) { b.SetResultFileDB("x"); },
      [](TInterfaceBA& b) { b.SetProgramFile("x"); },
      [](TInterfaceBA& b) { b.SetResultImageDirectory("x"); },
  };
  for (const auto& set : setters) set(*ba);
  EXPECT_EQ(Texts(), std::vector<std::string>(12, kValueRefused));
  // Each preset covers several options but raises one message, so two calls bring the total from
  // 12 to 14.
  ba->SetSingleAnalyse();
  ba->SetMultiAnalyse();
  EXPECT_EQ(Texts().size(), 14u);
  EXPECT_EQ(Texts()[12], kValuesRefused);
  EXPECT_EQ(Texts()[13], kValuesRefused);
  // The single-analysis values from construction.
  EXPECT_FALSE(ba->Automatic() || ba->BAResult() || ba->ResultDetail() || ba->ResultImage() ||
               ba->ResultFileAppend());
  EXPECT_TRUE(ba->StoppAtEnd() && ba->ResultRequest());
  EXPECT_EQ(ba->ResultFile(), Prog() + "result.txt");
  EXPECT_EQ(ba->ResultFileDetail(), Prog() + "detail.txt");
  EXPECT_EQ(ba->ResultFileDB(), "");
  EXPECT_EQ(ba->ProgramFile(), "");
  EXPECT_EQ(ba->ResultImageDirectory(), Prog());
}

// The preset turns on Automatic, Result, ResultImage and ResultFileAppend and turns off StoppAtEnd
// and ResultRequest. These six differ from the defaults and are written, followed by the three
// paths that are not empty, which makes nine keys. ResultDetail stays at its default and is
// absent.
TEST_F(ExchangeTest, MultiAnalyseWritesSixOptions) {
  auto ba = Make(miSend);
  ba->Sender = "Host";
  ba->SetMultiAnalyse();
  EXPECT_TRUE(ba->Automatic() && ba->BAResult() && ba->ResultImage() && ba->ResultFileAppend());
  EXPECT_FALSE(ba->ResultDetail() || ba->StoppAtEnd() || ba->ResultRequest());
  ASSERT_TRUE(ba->WriteIni(Box.File("x.ini")));
  const std::vector<std::string> keys = TIniFile(Box.File("x.ini")).ReadSection("Analysis");
  EXPECT_EQ(keys, (std::vector<std::string>{"Automatic", "Result", "ResultImage", "StoppAtEnd",
                                            "ResultRequest", "ResultFileAppend", "ResultFile",
                                            "ResultFileDetail", "ResultImageDirectory"}));
  ba->SetSingleAnalyse();
  EXPECT_FALSE(ba->Automatic() || ba->BAResult() || ba->ResultImage() || ba->ResultFileAppend());
  EXPECT_TRUE(ba->StoppAtEnd() && ba->ResultRequest());
  EXPECT_TRUE(Recorder.Messages.empty());
}

// Switching to send mode empties those of the three preset paths that still hold their defaults;
// switching to receive mode fills the ones that are empty. A path set to anything else survives
// both. The first switch changes nothing because no path is empty, and the switch back empties the
// detail file and the image folder but keeps elsewhere.txt.
TEST_F(ExchangeTest, ModeSwitchEmptiesAndRefillsOnlyDefaultPaths) {
  auto ba = Make(miSend);
  ba->SetResultFile(Prog() + "elsewhere.txt");
  ba->SetMode(miReceive);  // nothing empty yet: nothing changes
  ba->SetMode(miSend);
  EXPECT_EQ(ba->ResultFile(), Prog() + "elsewhere.txt");
  EXPECT_EQ(ba->ResultFileDetail(), "");
  EXPECT_EQ(ba->ResultImageDirectory(), "");
  ba->SetMode(miSend);  // the same mode again changes nothing
  EXPECT_EQ(ba->ResultFileDetail(), "");

  // Sets up one path of each sort for the switch: the result file is empty and gets its default
  // back, while the image folder has a value of its own and keeps it.
  ba->SetResultFile("");
  ba->SetResultImageDirectory("/srv/x/");
  ba->SetMode(miReceive);
  EXPECT_EQ(ba->Mode(), miReceive);
  EXPECT_EQ(ba->ResultFile(), Prog() + "result.txt");
  EXPECT_EQ(ba->ResultFileDetail(), Prog() + "detail.txt");
  EXPECT_EQ(ba->ResultImageDirectory(), "/srv/x/");
  EXPECT_EQ(ba->ResultFileDB(), "");  // not one of the three defaults

  auto upper = Make(miReceive);  // the comparison is case-sensitive
  // The setter is refused in receive mode, so the component must be in send mode before the path
  // is set. The two switches after that run the comparison on a path that differs from the default
  // in letter case alone.
  upper->SetMode(miSend);
  upper->SetResultFile(Prog() + "RESULT.TXT");
  upper->SetMode(miReceive);
  upper->SetMode(miSend);
  EXPECT_EQ(upper->ResultFile(), Prog() + "RESULT.TXT");
  EXPECT_TRUE(Recorder.Messages.empty());
}

// ---- Partner program ----

TEST_F(ExchangeTest, ProgramCall) {
  // The call text puts each word in double quotes and drops empty parameters, so the three entries
  // below give two quoted words after the program.
  auto ba = Make(miSend);
  ba->SetProgramFile("C:\\P\\a.exe");
  EXPECT_EQ(ba->ProgramCall(), "\"C:\\P\\a.exe\"");
  ba->ProgramFileParameter = {"X.ini", "", "Y"};
  EXPECT_EQ(ba->ProgramCall(), "\"C:\\P\\a.exe\" \"X.ini\" \"Y\"");
}

// CheckProgramFile reports the missing file, and so does Start, which explains the two equal
// messages.
TEST_F(ExchangeTest, StartWithMissingProgram) {
  auto ba = Make(miSend);
  ba->SetProgramFile(Box.File("missing"));
  EXPECT_FALSE(ba->CheckProgramFile());
  EXPECT_FALSE(ba->Start());
  EXPECT_EQ(Texts(), std::vector<std::string>(
                         2, "Das Programm '" + Box.File("missing") + "' existiert nicht! [ProgramFile]"));
}

TEST_F(ExchangeTest, StartWithFilesThatAreNoPrograms) {
  // Not executable; executable text without "#!" (no shell runs it instead).
  const std::string text = Box.Write("notes.txt", "echo hello > started\n");
  const std::string script = Box.Write("script", "touch started\n");
  ::chmod(script.c_str(), 0755);
  for (const std::string& file : {text, script}) {
    SCOPED_TRACE(file);
    // One recorder serves both rounds of the loop, so the message of the first file must be
    // cleared before the second.
    Recorder.Messages.clear();
    auto ba = Make(miSend);
    ba->SetProgramFile(file);
    ba->ProgramFileParameter = {"a b"};
    // The check asks whether the file exists and says nothing about whether it can be run. Both
    // files pass it, and the failure appears in Start, with the full call in the message.
    EXPECT_TRUE(ba->CheckProgramFile());
    EXPECT_FALSE(ba->Start());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Fehler bei Programmaufruf: \"" + file + "\" \"a b\""});
  }
  // Had a shell run either text, it would have created "started" in its working folder. Both
  // possible places are checked: the test's own folder and the sandbox.
  EXPECT_FALSE(FileExists("started"));
  EXPECT_FALSE(FileExists(Box.File("started")));
}

TEST_F(ExchangeTest, StartRunsTheProgramAndWaitsForItsEnd) {
  // The program writes its arguments only after a pause: they are there when Start returns.
  const std::string program =
      Box.Write("partner", "#!/bin/sh\nsleep 0.3\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  ::chmod(program.c_str(), 0755);
  auto ba = Make(miSend);
  ba->SetProgramFile(program);
  // The words reach the program as separate arguments without a shell in between, so the dollar
  // sign, the semicolon and the backquotes arrive as typed and "two words" stays one argument. The
  // empty entry is dropped, so five parameters give four lines.
  ba->ProgramFileParameter = {"x.ini", "", "two words", "$HOME;`id`", "it's"};
  ASSERT_TRUE(ba->Start());
  EXPECT_EQ(Box.Read("args"), "x.ini\ntwo words\n$HOME;`id`\nit's\n");
  EXPECT_TRUE(Recorder.Messages.empty());
}

// ---- Result files and dialogs ----

// Replaces the exchange dialogs for one test.
class TDialogScript {
 public:
  // ExchangeDialogs() gives access to callbacks shared by the whole program. The old ones are
  // copied in the initialiser, before the body replaces them, and the new ones capture this
  // object, so the destructor has to put the old ones back before it is gone.
  TDialogScript() : FSaved(ExchangeDialogs()) {
    ExchangeDialogs().SaveFileName = [this] {
      ++Shown;
      return File;
    };
    ExchangeDialogs().SelectDirectory = [this] {
      ++Shown;
      return Folder;
    };
  }
  ~TDialogScript() { ExchangeDialogs() = FSaved; }
  // What the replaced dialogs answer. Without a value the dialog counts as cancelled, and a test
  // can assign an answer between two calls.
  std::optional<std::string> File, Folder;
  // Counts the openings of both dialogs together, which lets a test show that a dialog was not
  // opened.
  int Shown = 0;

 private:
  TExchangeDialogs FSaved;
};

TEST_F(ExchangeTest, ResultDialogs) {
  TDialogScript dialogs;
  auto ba = Make(miSend);
  EXPECT_FALSE(ba->ResultFileDialog());  // cancelled
  EXPECT_FALSE(ba->ResultImageDirectoryDialog());
  EXPECT_EQ(ba->ResultFile(), Prog() + "result.txt");
  EXPECT_EQ(ba->ResultImageDirectory(), Prog());
  dialogs.File = "/srv/out.txt";
  dialogs.Folder = "/srv/images";
  EXPECT_TRUE(ba->ResultFileDialog());
  EXPECT_TRUE(ba->ResultImageDirectoryDialog());
  EXPECT_EQ(ba->ResultFile(), "/srv/out.txt");
  // The folder is stored without a trailing separator, unlike a folder read from an exchange file,
  // which gets one.
  EXPECT_EQ(ba->ResultImageDirectory(), "/srv/images");  // as the dialog gives it
  EXPECT_EQ(dialogs.Shown, 4);
  EXPECT_TRUE(Recorder.Messages.empty());

  auto receiver = Make(miReceive);
  EXPECT_FALSE(receiver->ResultFileDialog());
  EXPECT_FALSE(receiver->ResultImageDirectoryDialog());
  // The count is still 4, two cancelled and two answered dialogs, so in receive mode the refusal
  // comes before a dialog is opened.
  EXPECT_EQ(dialogs.Shown, 4);
  EXPECT_EQ(Texts(), std::vector<std::string>(2, kValuesRefused));
}

TEST_F(ExchangeTest, DeleteResultFile) {
  auto ba = Make(miSend);
  ba->SetResultFile(Box.Write("result.txt", "1"));
  EXPECT_TRUE(ba->DeleteResultFile());
  EXPECT_FALSE(FileExists(Box.File("result.txt")));
  // Cleared so that the ENOENT checked below must come from the second call. The caller can thus
  // tell a file that is already gone from another failure.
  errno = 0;
  EXPECT_FALSE(ba->DeleteResultFile());
  EXPECT_EQ(errno, ENOENT);
}

// ---- Record files on the command line ----

struct TTeachCase {
  const char* Name;
  std::vector<std::string> parameters;  // "@name" is a file in the sandbox
  bool expected;
};
void PrintTo(const TTeachCase& c, std::ostream* os) { *os << c.Name; }

// Two parameters ending in .inf are enough by name, in any letter case and without existing files.
// Otherwise the content decides: the first or the second file must hold record data. The last case
// has .inf in a folder name, which doesn't count as the ending of the file name.
const TTeachCase kTeachCases[] = {
    {"NoParameters", {}, false},
    {"InfPairNeedNotExist", {"a.inf", "B.INF"}, true},
    {"OneInfAlone", {"a.inf"}, false},
    {"InfAndIni", {"a.inf", "b.ini"}, false},
    {"ExchangeFileAlone", {"@exchange.ini"}, false},
    {"FirstIsRecordFile", {"@record.dat"}, true},
    {"RecordFileInOtherCase", {"@RECORD.Dat"}, true},
    {"SecondIsRecordFile", {"@exchange.ini", "@record.dat"}, true},
    {"SecondIsExchangeFile", {"@exchange.ini", "@exchange.ini"}, false},
    {"InfInAFolderWithADot", {"/x.inf/a", "/x.inf/b"}, false},
};

class TeachScreenTest : public ExchangeTest, public testing::WithParamInterface<TTeachCase> {};

TEST_P(TeachScreenTest, RecordFilesOnTheCommandLine) {
  // Both files are written for every case, and each case chooses through its parameters which of
  // them is looked at. "@record.dat" becomes the path in the sandbox, while "a.inf" is passed on
  // as it is.
  Box.Write("exchange.ini", "[General]\nCount=1\n");
  Box.Write("record.dat", "[RecordData]\nfilename=a.jpg\n");
  std::vector<std::string> parameters;
  for (const std::string& p : GetParam().parameters)
    parameters.push_back(p[0] == '@' ? Box.File(p.substr(1)) : p);
  EXPECT_EQ(Make(miReceive, parameters)->CheckIfImagesFromTeachScreen(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TeachScreenTest, testing::ValuesIn(kTeachCases), CaseName);

TEST_F(ExchangeTest, SampleExchangeFileNamesTheBundledPortrait) {
  // Reads the sample shipped in the data folder, so the file's subject and image must be changed
  // together with this test. Its image name has no folder, and the last check looks for the
  // picture next to the sample.
  auto ba = Make(miReceive, {DataDir() + "SampleExchange.ini"});
  ASSERT_TRUE(ba->Read());
  ASSERT_EQ(ba->Count(), 1);
  EXPECT_EQ(ba->GetSubject(0).FirstName + " " + ba->GetSubject(0).Name + " *" + ba->GetSubject(0).BirthDate,
            "Maren Lindqvist *14.03.1987");
  EXPECT_EQ(ba->GetImage(0).FileName, "portrait.png");
  EXPECT_TRUE(FileExists(DataDir() + ba->GetImage(0).FileName));
}

}  // namespace
