/*
 * Passes analysis jobs between two programs through INI files. A sender sets options and records,
 * writes them with WriteIni and runs the other program with Start; a receiver fills the same
 * fields with Read or ReadFromFile, from an exchange file or from files of one record each. FMode
 * says which side the object is on, and the option setters work only in miSend. FImages and
 * FSubjects hold the two halves of each record under one index and are resized together from
 * FCount, so the count must be set before records are stored.
 */
#include "exchange/InterfaceBA.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "exchange/ChildProcess.h"
#include "exchange/CommandLineWords.h"
#include "exchange/ExchangeDialogs.h"
#include "exchange/ExchangePaths.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/Services.h"

namespace {

const char kValueRefused[] =
    "Wert kann nicht gesetzt werden. (Wert kann nur im Modus 'miSend' gesetzt werden";
const char kValuesRefused[] =
    "Werte können nicht gesetzt werden. (Wert kann nur im Modus 'miSend' gesetzt werden";

// Defaults of the Analysis options: the writer leaves out values equal to them, the reader
// falls back on them. They are the single-analysis preset.
constexpr bool kAutomaticDefault = false;
constexpr bool kResultDefault = false;
constexpr bool kResultDetailDefault = false;
constexpr bool kResultImageDefault = false;
constexpr bool kStoppAtEndDefault = true;
constexpr bool kResultRequestDefault = true;
constexpr bool kResultFileAppendDefault = false;

void ShowMessage(const std::string& text) { Services().MessageDlg(text, TMsgDlgType::mtCustom, mbOK); }

// Works byte by byte. The cast is needed because toupper is undefined for negative values other
// than EOF.
std::string UpperCase(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Any number but 0 counts as true, so 2 reads like 1.
bool ReadBool(const TMemIniFile& ini, const char* key, bool def) {
  return ini.ReadInteger("Analysis", key, def ? 1 : 0) != 0;
}

}  // namespace

// Uses the folder and command line of the running process; the other constructor takes them from
// its caller.
TInterfaceBA::TInterfaceBA(ModeInterfaceBA pMode) : TInterfaceBA(pMode, TExchangeEnvironment::OfProcess()) {}

TInterfaceBA::TInterfaceBA(ModeInterfaceBA pMode, TExchangeEnvironment pEnvironment)
    : FMode(miSend), FEnvironment(std::move(pEnvironment)) {
  // The options take the single-analysis preset through the send-only setters, so the mode is
  // miSend until they are set.
  SetSingleAnalyse();
  // From here on an object in miReceive refuses the setters, so the fields below are assigned
  // directly.
  FMode = pMode;
  Sender.clear();
  Receiver.clear();
  // Both modes start with these paths, so a sender writes them out unless it replaces or clears
  // them first.
  FResultImageDirectory = DefaultResultImageDirectory();
  FResultFile = DefaultResultFile();
  FResultFileDetail = DefaultResultFileDetail();
  FResultFileDB.clear();
  EmptyRecords();
  ProgramFileParameter.clear();
  ClearAdditional();
}

TInterfaceBA::~TInterfaceBA() = default;

// The program folder ends in '/', so joining the texts is enough: "/opt/k/" gives
// "/opt/k/result.txt". SetMode compares against these three values to recognise paths that were
// left at their defaults.
std::string TInterfaceBA::DefaultResultImageDirectory() const { return FEnvironment.ProgramFolder; }
std::string TInterfaceBA::DefaultResultFile() const { return FEnvironment.ProgramFolder + "result.txt"; }
std::string TInterfaceBA::DefaultResultFileDetail() const {
  return FEnvironment.ProgramFolder + "detail.txt";
}

// ---- Properties ----

void TInterfaceBA::SetMode(ModeInterfaceBA Value) {
  // Any other value leaves the mode and the paths as they are.
  if (Value != miSend && Value != miReceive) return;
  // Going to miSend empties the paths that equal the defaults, so WriteIni leaves them out; going
  // to miReceive fills the empty ones in again. Other paths survive both ways. Only the text is
  // compared, so a path that was chosen but equals the default counts as a default.
  if (Value == miSend && FMode == miReceive) {
    if (FResultImageDirectory == DefaultResultImageDirectory()) FResultImageDirectory.clear();
    if (FResultFile == DefaultResultFile()) FResultFile.clear();
    if (FResultFileDetail == DefaultResultFileDetail()) FResultFileDetail.clear();
  } else if (Value == miReceive && FMode == miSend) {
    if (FResultImageDirectory.empty()) FResultImageDirectory = DefaultResultImageDirectory();
    if (FResultFile.empty()) FResultFile = DefaultResultFile();
    if (FResultFileDetail.empty()) FResultFileDetail = DefaultResultFileDetail();
  }
  FMode = Value;
}

// An accepted count replaces all records with blank ones, even when the number stays the same, so
// it belongs before SetRecord. A count of 0 or less shows a message and keeps the old records. The
// mode does not matter here.
void TInterfaceBA::SetCount(int Value) {
  if (Value <= 0) {
    ShowMessage("Internal error: TInterfaceBA::SetCount: Count <= 0");
    return;
  }
  FCount = Value;
  ResetRecords();
}

// The quotes let blanks survive the splitting in Start: program /a/b with the parameter x y gives
// "/a/b" "x y". Empty parameters are left out and so do not reach the program as empty words.
std::string TInterfaceBA::ProgramCall() const {
  std::string call = "\"" + FProgramFile + "\"";
  for (const std::string& parameter : ProgramFileParameter)
    if (!parameter.empty()) call += " \"" + parameter + "\"";
  return call;
}

// Shows the message itself, so a caller that gets true has only to leave its field unchanged.
bool TInterfaceBA::RefusedInReceiveMode(const char* message) const {
  if (FMode == miSend) return false;
  ShowMessage(message);
  return true;
}

void TInterfaceBA::SetAutomatic(bool Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FAutomatic = Value;
}
void TInterfaceBA::SetBAResult(bool Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResult = Value;
}
void TInterfaceBA::SetResultDetail(bool Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultDetail = Value;
}
void TInterfaceBA::SetResultImage(bool Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultImage = Value;
}
void TInterfaceBA::SetStoppAtEnd(bool Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FStoppAtEnd = Value;
}
void TInterfaceBA::SetResultRequest(bool Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultRequest = Value;
}
void TInterfaceBA::SetResultFileAppend(bool Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultFileAppend = Value;
}
// Stored as given. A bare name gets a folder only when ParseExchangeFile reads it, and then it is
// the program folder of the reading side.
void TInterfaceBA::SetResultFile(const std::string& Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultFile = Value;
}
void TInterfaceBA::SetResultFileDetail(const std::string& Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultFileDetail = Value;
}
void TInterfaceBA::SetResultFileDB(const std::string& Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultFileDB = Value;
}
// Whether the file exists is tested later, when Start calls CheckProgramFile.
void TInterfaceBA::SetProgramFile(const std::string& Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FProgramFile = Value;
}
// No separator is added here; ParseExchangeFile makes the folder it reads end in exactly one.
void TInterfaceBA::SetResultImageDirectory(const std::string& Value) {
  if (!RefusedInReceiveMode(kValueRefused)) FResultImageDirectory = Value;
}

// ---- Reading ----

void TInterfaceBA::EmptyRecords() {
  // Both ways of reading begin here, so a failed read leaves no records from an earlier one.
  // Options, paths and Sender are not touched.
  FImages.clear();
  FSubjects.clear();
  FCount = 0;
}

void TInterfaceBA::ResetRecords() {
  // Without the clamp a negative count would turn into a huge size_t.
  const size_t count = size_t(std::max(FCount, 0));
  // The four numbers stay at -1 for a record that SetCount made and nobody filled. Both ways of
  // reading overwrite them, with 0 where no value is found.
  FImages.assign(count, structImage{"", "", "", -1, -1, -1, -1, ""});
  FSubjects.assign(count, structSubject{});
}

// This section tells a file of one record from an exchange file with its numbered sections.
bool TInterfaceBA::HasRecordData(const std::string& pFileName) const {
  return TIniFile(pFileName).SectionExists("RecordData");
}

bool TInterfaceBA::Read() {
  EmptyRecords();
  const std::vector<std::string>& parameters = FEnvironment.Parameters;
  if (parameters.empty()) return false;
  const std::optional<std::string> first = FindFileNoCase(parameters[0]);
  if (!first) return false;
  // The first file decides the format. An exchange file lists its own records, so further
  // parameters are ignored. For record files, the later ones are taken without this test, and one
  // lacking the section gives a record with empty texts.
  if (!HasRecordData(*first)) {
    ParseExchangeFile(*first);
    return FCount > 0;
  }
  // Record files: one record per parameter that names an existing file, in order; parameters
  // naming no file are passed over.
  std::vector<std::string> files{*first};
  for (size_t p = 1; p < parameters.size(); ++p)
    if (const std::optional<std::string> file = FindFileNoCase(parameters[p])) files.push_back(*file);
  // With a.inf, missing.inf and c.inf, where the second does not exist, the count is 2 and c.inf
  // becomes record 1.
  FCount = int32_t(files.size());
  ResetRecords();
  // Only the records are filled on this path; the options, the result paths and Sender keep their
  // values.
  for (int k = 0; k < FCount; ++k) ReadRecordFile(k, files[size_t(k)]);
  return FCount > 0;
}

// Makes the same choice of format as Read, for one file. It returns false for an exchange file
// without records too, although the options of that file have then been taken over.
bool TInterfaceBA::ReadFromFile(const std::string& pFileName) {
  EmptyRecords();
  const std::optional<std::string> file = FindFileNoCase(pFileName);
  if (!file) return false;
  if (HasRecordData(*file)) {
    // Set first, because ResetRecords takes the size of both lists from it and ReadRecordFile
    // indexes them unchecked.
    FCount = 1;
    ResetRecords();
    ReadRecordFile(0, *file);
  } else {
    ParseExchangeFile(*file);
  }
  return FCount > 0;
}

// k must lie within the lists made by ResetRecords. Time and ResultFileDB are not read and stay
// empty.
void TInterfaceBA::ReadRecordFile(int k, const std::string& pFileName) {
  const TMemIniFile ini(pFileName);
  const auto read = [&](const char* key) { return ini.ReadString("RecordData", key, ""); };
  structImage& image = FImages[size_t(k)];
  structSubject& subject = FSubjects[size_t(k)];
  // The record file gives only a camera type; the measurements that belong to it are looked up in
  // Camera.ini.
  ReadCameraSettings(image, read("Cameratype"));
  image.FileName = read("filename");
  image.Date = read("Aufnahmedatum");
  subject.Name = read("Name");
  subject.FirstName = read("Vorname");
  subject.BirthDate = read("Geburtsdatum");
}

// The zeros come first, so that each early return leaves them in place: no Camera.ini, an empty
// type, or no section named after the type.
void TInterfaceBA::ReadCameraSettings(structImage& pImage, const std::string& pCameraType) const {
  pImage.Pp100MM = 0;
  pImage.ExclusionCircleRadiusInPixel = 0;
  pImage.ExclusionCircleX0InPixel = 0;
  pImage.ExclusionCircleY0InPixel = 0;
  const std::optional<std::string> cameraFile = FindFileNoCase(FEnvironment.ProgramFolder + "Camera.ini");
  if (!cameraFile || pCameraType.empty()) return;
  const TIniFile ini(*cameraFile);
  if (!ini.SectionExists(pCameraType)) return;
  pImage.Pp100MM = ini.ReadInteger(pCameraType, "Pp100MM", 0);
  pImage.ExclusionCircleRadiusInPixel = ini.ReadInteger(pCameraType, "ExclusionCircleRadiusInPixel", 0);
  pImage.ExclusionCircleX0InPixel = ini.ReadInteger(pCameraType, "ExclusionCircleX0InPixel", 0);
  pImage.ExclusionCircleY0InPixel = ini.ReadInteger(pCameraType, "ExclusionCircleY0InPixel", 0);
}

// The file is read once and every key looked up in that copy, so that a file of many records
// costs one read rather than one per key.
bool TInterfaceBA::ParseExchangeFile(const std::string& pFileName) {
  const TMemIniFile ini(pFileName);
  Sender = ini.ReadString("General", "Sender", "");
  Receiver = ini.ReadString("General", "Receiver", "");
  // Both callers have emptied the lists before, so a count of 0 leaves no records.
  FCount = ini.ReadInteger("General", "Count", 0);
  if (FCount > 0) {
    // Missing record sections read as empty records, but a count beyond the file's sections
    // promises records the file cannot hold: at most one record per section is kept.
    FCount = int32_t(std::min<size_t>(size_t(FCount), ini.ReadSections().size()));
    // A file with the sections General, Analysis, Image0, Subject0 and Image1 that claims 1000
    // records keeps 5, of which the last three have empty texts and zeros.
    ResetRecords();
  }
  for (int n = 0; n < FCount; ++n) {
    // Numbering starts at 0, so two records use Image0, Subject0, Image1 and Subject1.
    const std::string imageSection = "Image" + std::to_string(n);
    structImage& image = FImages[size_t(n)];
    image.FileName = ini.ReadString(imageSection, "Image", "");
    image.ResultFileDB = ini.ReadString(imageSection, "ResultFileDB", "");
    image.Date = ini.ReadString(imageSection, "Date", "");
    image.Time = ini.ReadString(imageSection, "Time", "");
    image.Pp100MM = ini.ReadInteger(imageSection, "Pp100MM", 0);
    image.ExclusionCircleRadiusInPixel = ini.ReadInteger(imageSection, "ExclusionCircleRadiusInPixel", 0);
    image.ExclusionCircleX0InPixel = ini.ReadInteger(imageSection, "ExclusionCircleX0InPixel", 0);
    image.ExclusionCircleY0InPixel = ini.ReadInteger(imageSection, "ExclusionCircleY0InPixel", 0);
    const std::string subjectSection = "Subject" + std::to_string(n);
    structSubject& subject = FSubjects[size_t(n)];
    subject.Name = ini.ReadString(subjectSection, "Name", "");
    subject.FirstName = ini.ReadString(subjectSection, "Firstname", "");
    subject.BirthDate = ini.ReadString(subjectSection, "Birthdate", "");
  }

  // Assigned directly, because the setters would refuse in miReceive. A missing key sets the
  // default and does not keep the earlier value.
  FAutomatic = ReadBool(ini, "Automatic", kAutomaticDefault);
  FResult = ReadBool(ini, "Result", kResultDefault);
  FResultDetail = ReadBool(ini, "ResultDetail", kResultDetailDefault);
  FResultImage = ReadBool(ini, "ResultImage", kResultImageDefault);
  FStoppAtEnd = ReadBool(ini, "StoppAtEnd", kStoppAtEndDefault);
  FResultRequest = ReadBool(ini, "ResultRequest", kResultRequestDefault);
  FResultFileAppend = ReadBool(ini, "ResultFileAppend", kResultFileAppendDefault);

  const std::string& programFolder = FEnvironment.ProgramFolder;
  const std::string folder = ini.ReadString("Analysis", "ResultImageDirectory", programFolder);
  // Takes off all trailing separators, one per turn, then puts back one of the kind the path uses
  // last. "C:\out\\" becomes "C:\out\", and "res" becomes "res/".
  std::string trimmed = folder;
  for (std::string shorter; (shorter = RemoveTrailingBackslash(trimmed)) != trimmed;) trimmed = shorter;
  FResultImageDirectory = trimmed + LastSeparatorOf(folder);

  // "out.txt" is placed in the program folder, while "sub/out.txt" and "C:out.txt" stay as they
  // are.
  const auto completed = [&](const std::string& path) {
    return HasFolderPart(path) ? path : programFolder + path;
  };
  FResultFile = completed(ini.ReadString("Analysis", "ResultFile", "result.txt"));
  FResultFileDetail = completed(ini.ReadString("Analysis", "ResultFileDetail", "detail.txt"));
  const std::string database = ini.ReadString("Analysis", "ResultFileDB", "");
  // An empty name must stay empty, since completing it would give the program folder itself.
  FResultFileDB = database.empty() ? database : completed(database);

  ClearAdditional();
  // The first missing or empty name ends the list: with Add0 and Add2 but no Add1, only Add0 is
  // taken. An empty value does not end it.
  for (int n = 0;; ++n) {
    const std::string prefix = "Add" + std::to_string(n);
    const std::string name = ini.ReadString("Additional", prefix + "Name", "");
    if (name.empty()) break;
    AddAdditional(name, ini.ReadString("Additional", prefix + "Value", ""));
  }
  return true;
}

// Removes at most one separator, of either kind; ParseExchangeFile repeats the call until the text
// stops changing.
std::string TInterfaceBA::RemoveTrailingBackslash(const std::string& text) {
  if (!text.empty() && IsExchangeSeparator(text.back())) return text.substr(0, text.size() - 1);
  return text;
}

// ---- Writing ----

bool TInterfaceBA::WriteIni(const std::string& pFileName) {
  // Mode and sender are checked before the file is opened, so a refused call does not touch it.
  if (FMode != miSend) {
    ShowMessage(
        "Error: WriteIni() kann nicht ausgeführt werden. (Kann nur im Modus 'miSend' ausgeführt werden");
    return false;
  }
  if (Sender.empty()) {
    ShowMessage("Error: Sender is missing. WriteIni() kann nicht ausgeführt werden.");
    return false;
  }
  TIniFile ini(pFileName);
  ini.WriteInteger("General", "Count", FCount);
  ini.WriteString("General", "Sender", Sender);
  ini.WriteString("General", "Receiver", Receiver);
  // FSubjects needs no test of its own, because it is resized together with FImages.
  const size_t records = std::min(size_t(std::max(FCount, 0)), FImages.size());
  for (size_t n = 0; n < records; ++n) {
    const std::string subjectSection = "Subject" + std::to_string(n);
    const structSubject& subject = FSubjects[n];
    ini.WriteString(subjectSection, "Name", subject.Name);
    ini.WriteString(subjectSection, "FirstName", subject.FirstName);
    ini.WriteString(subjectSection, "BirthDate", subject.BirthDate);
    const std::string imageSection = "Image" + std::to_string(n);
    const structImage& image = FImages[n];
    ini.WriteString(imageSection, "Image", image.FileName);
    // An empty name deletes the key, so that a value already in the file does not remain for this
    // record.
    if (!image.ResultFileDB.empty())
      ini.WriteString(imageSection, "ResultFileDB", image.ResultFileDB);
    else
      ini.DeleteKey(imageSection, "ResultFileDB");
    ini.WriteString(imageSection, "Date", image.Date);
    ini.WriteString(imageSection, "Time", image.Time);
    ini.WriteInteger(imageSection, "ExclusionCircleRadiusInPixel", image.ExclusionCircleRadiusInPixel);
    ini.WriteInteger(imageSection, "ExclusionCircleX0InPixel", image.ExclusionCircleX0InPixel);
    ini.WriteInteger(imageSection, "ExclusionCircleY0InPixel", image.ExclusionCircleY0InPixel);
    ini.WriteInteger(imageSection, "Pp100MM", image.Pp100MM);
  }

  // Leaving out an empty text makes the reader use its own default, such as result.txt in its
  // program folder.
  const auto writeText = [&](const char* key, const std::string& value) {
    if (!value.empty()) ini.WriteString("Analysis", key, value);
  };
  // After SetSingleAnalyse no option is written. After SetMultiAnalyse six are: Automatic, Result,
  // ResultImage and ResultFileAppend as 1, StoppAtEnd and ResultRequest as 0.
  const auto writeOption = [&](const char* key, bool value, bool def) {
    if (value != def) ini.WriteString("Analysis", key, value ? "1" : "0");
  };
  // ParseExchangeFile does not read this key, so the program path does not come back from a file.
  writeText("Prog", FProgramFile);
  writeOption("Automatic", FAutomatic, kAutomaticDefault);
  writeOption("Result", FResult, kResultDefault);
  writeOption("ResultDetail", FResultDetail, kResultDetailDefault);
  writeOption("ResultImage", FResultImage, kResultImageDefault);
  writeOption("StoppAtEnd", FStoppAtEnd, kStoppAtEndDefault);
  writeOption("ResultRequest", FResultRequest, kResultRequestDefault);
  writeOption("ResultFileAppend", FResultFileAppend, kResultFileAppendDefault);
  writeText("ResultFile", FResultFile);
  writeText("ResultFileDetail", FResultFileDetail);
  writeText("ResultFileDB", FResultFileDB);
  writeText("ResultImageDirectory", FResultImageDirectory);

  // The numbers run from 0 without gaps, as the reader needs. A pair with an empty name would end
  // the reading there and hide the pairs after it.
  for (size_t i = 0; i < FAdditional.Name.size() && i < FAdditional.Value.size(); ++i) {
    const std::string prefix = "Add" + std::to_string(i);
    ini.WriteString("Additional", prefix + "Name", FAdditional.Name[i]);
    ini.WriteString("Additional", prefix + "Value", FAdditional.Value[i]);
  }
  return true;
}

// ---- Records ----

structImage TInterfaceBA::GetImage(int i) const { return FImages.at(size_t(i)); }

// As in GetImage, at() throws std::out_of_range for an index without a record; a negative index
// becomes a huge size_t and throws too.
structSubject TInterfaceBA::GetSubject(int i) const { return FSubjects.at(size_t(i)); }

// Reports a bad index by returning false, where the getters throw. It never enlarges the lists;
// SetCount does that.
bool TInterfaceBA::SetRecord(int i, const structImage& pImage, const structSubject& pSubject) {
  if (i < 0 || size_t(i) >= FImages.size() || size_t(i) >= FSubjects.size()) return false;
  FImages[size_t(i)] = pImage;
  FSubjects[size_t(i)] = pSubject;
  return true;
}

// Only packs the values for SetRecord and stores nothing. The fields follow the order of the
// struct, with date and time before the numbers, which differs from the order of the parameters.
structImage TInterfaceBA::Image(const std::string& pFileName, int pPp100MM, int pExclusionCircleRadiusInPixel,
                                int pExclusionCircleX0InPixel, int pExclusionCircleY0InPixel,
                                const std::string& pResultFileDB, const std::string& pDate,
                                const std::string& pTime) const {
  return structImage{pFileName,
                     pDate,
                     pTime,
                     pPp100MM,
                     pExclusionCircleRadiusInPixel,
                     pExclusionCircleX0InPixel,
                     pExclusionCircleY0InPixel,
                     pResultFileDB};
}

structSubject TInterfaceBA::Subject(const std::string& pName, const std::string& pFirstName,
                                    const std::string& pBirthDate) const {
  return structSubject{pName, pFirstName, pBirthDate};
}

// ---- Name/value pairs ----

void TInterfaceBA::AddAdditional(const std::string& pName, const std::string& pValue) {
  // Both lists grow together, so one index stands for one pair. A name may occur more than once.
  FAdditional.Name.push_back(pName);
  FAdditional.Value.push_back(pValue);
}

void TInterfaceBA::ClearAdditional() {
  FAdditional.Name.clear();
  FAdditional.Value.clear();
}

// Replaces an existing pair only; an index one past the end is refused, so new pairs go through
// AddAdditional.
bool TInterfaceBA::SetAdditional(int n, const std::string& pName, const std::string& pValue) {
  if (n < 0 || size_t(n) >= FAdditional.Value.size() || size_t(n) >= FAdditional.Name.size()) return false;
  FAdditional.Name[size_t(n)] = pName;
  FAdditional.Value[size_t(n)] = pValue;
  return true;
}

std::string TInterfaceBA::GetAdditionalName(int n) const {
  if (n < 0 || size_t(n) >= FAdditional.Value.size() || size_t(n) >= FAdditional.Name.size()) return {};
  return FAdditional.Name[size_t(n)];
}

// An empty result means either a bad index or a value that is itself empty.
std::string TInterfaceBA::GetAdditionalI(int n) const {
  if (n < 0 || size_t(n) >= FAdditional.Value.size() || size_t(n) >= FAdditional.Name.size()) return {};
  return FAdditional.Value[size_t(n)];
}

std::string TInterfaceBA::GetAdditionalS(const std::string& pName) const {
  // Searches from the back, so the last of equal names wins: after A = 1 and A = 2, A gives 2.
  // Testing before the decrement lets the unsigned index stop after 0.
  for (size_t i = FAdditional.Name.size(); i-- > 0;)
    if (FAdditional.Name[i] == pName && i < FAdditional.Value.size()) return FAdditional.Value[i];
  return {};
}

// ---- Send side ----

void TInterfaceBA::SetSingleAnalyse() {
  // Tested once here, so that a refusal shows one message and not one from each of the seven
  // setters.
  if (RefusedInReceiveMode(kValuesRefused)) return;
  SetAutomatic(false);
  SetBAResult(false);
  SetResultDetail(false);
  SetResultImage(false);
  SetStoppAtEnd(true);
  SetResultRequest(true);
  SetResultFileAppend(false);
}

// Sets every option but ResultDetail to the opposite of what SetSingleAnalyse gives it.
void TInterfaceBA::SetMultiAnalyse() {
  if (RefusedInReceiveMode(kValuesRefused)) return;
  SetAutomatic(true);
  SetBAResult(true);
  SetResultDetail(false);
  SetResultImage(true);
  SetStoppAtEnd(false);
  SetResultRequest(false);
  SetResultFileAppend(true);
}

// Tests only that the file exists; whether it can be run shows in Start.
bool TInterfaceBA::CheckProgramFile() {
  if (FileExists(FProgramFile)) return true;
  ShowMessage("Das Programm '" + FProgramFile + "' existiert nicht! [ProgramFile]");
  return false;
}

// Blocks until the started program has ended. True means that it was started; its exit status is
// not looked at.
bool TInterfaceBA::Start() {
  if (!CheckProgramFile()) return false;
  const std::string call = ProgramCall();
  const std::optional<std::vector<std::string>> words = SplitCommandLine(call);
  // The split result is tested before it is used, and a failed split shows the same message as a
  // failed start.
  if (!words || !RunProgramAndWait(*words).Started) {
    ShowMessage("Fehler bei Programmaufruf: " + call);
    return false;
  }
  return true;
}

bool TInterfaceBA::ResultFileDialog() {
  // Tested before the dialog opens, so that nobody is asked for a choice the setter would refuse.
  // A cancel keeps the old path.
  if (RefusedInReceiveMode(kValuesRefused)) return false;
  const std::optional<std::string> chosen = ExchangeDialogs().SaveFileName();
  if (!chosen) return false;
  SetResultFile(*chosen);
  return true;
}

bool TInterfaceBA::ResultImageDirectoryDialog() {
  if (RefusedInReceiveMode(kValuesRefused)) return false;
  const std::optional<std::string> chosen = ExchangeDialogs().SelectDirectory();
  if (!chosen) return false;
  SetResultImageDirectory(*chosen);
  return true;
}

// Works in both modes and passes on the result of DeleteFile.
bool TInterfaceBA::DeleteResultFile() { return DeleteFile(FResultFile); }

// Looks at no more than the first two parameters. One record file among them is enough; otherwise
// two names ending in .INF, in any case, count even when no such files exist.
bool TInterfaceBA::CheckIfImagesFromTeachScreen() {
  const std::vector<std::string>& parameters = FEnvironment.Parameters;
  const auto isRecordFile = [&](const std::string& parameter) {
    const std::optional<std::string> file = FindFileNoCase(parameter);
    // A name without a file must end the test here, before the optional is dereferenced.
    return file && HasRecordData(*file);
  };
  if (!parameters.empty() && isRecordFile(parameters[0])) return true;
  if (parameters.size() < 2) return false;
  if (UpperCase(ExchangeFileExt(parameters[0])) == ".INF" &&
      UpperCase(ExchangeFileExt(parameters[1])) == ".INF")
    return true;
  return isRecordFile(parameters[1]);
}
