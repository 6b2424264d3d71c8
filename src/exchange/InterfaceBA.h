#pragma once
#include <string>
#include <vector>

#include "exchange/ExchangeEnvironment.h"
#include "exchange/InterfaceBARecords.h"

// One exchange between a host program and a partner program: sender and receiver, images with
// the person shown on each, the analysis options and result files the sender asks for, and
// free name/value pairs. Reads an exchange from the command line (an exchange file or record
// files) or a named file, and writes an exchange file. All file access goes through the INI-file
// service. Messages (fixed German texts) go to the platform's plain message box and end only
// the operation that raised them.
//
// Options and result paths can be set only in mode miSend; in miReceive their setters refuse
// with a message and keep the old value.
class TInterfaceBA {
 public:
  // Uses this process's program folder and command line.
  explicit TInterfaceBA(ModeInterfaceBA pMode);
  // Uses the given program folder and command-line parameters instead (tests, a window that
  // passes on its application's arguments).
  TInterfaceBA(ModeInterfaceBA pMode, TExchangeEnvironment pEnvironment);
  virtual ~TInterfaceBA();
  TInterfaceBA(const TInterfaceBA&) = delete;
  TInterfaceBA& operator=(const TInterfaceBA&) = delete;

  // ---- Properties ----
  ModeInterfaceBA Mode() const { return FMode; }
  // Into miSend from miReceive, each result path still equal to its construction default
  // becomes empty; into miReceive from miSend, each empty one gets its default back.
  void SetMode(ModeInterfaceBA Value);
  int Count() const { return FCount; }
  // Count <= 0: message, nothing changed. Otherwise Value records of empty texts and -1s.
  void SetCount(int Value);
  const std::string& ProgramFile() const { return FProgramFile; }
  bool Automatic() const { return FAutomatic; }
  bool BAResult() const { return FResult; }
  bool ResultDetail() const { return FResultDetail; }
  bool ResultImage() const { return FResultImage; }
  bool StoppAtEnd() const { return FStoppAtEnd; }
  bool ResultRequest() const { return FResultRequest; }
  bool ResultFileAppend() const { return FResultFileAppend; }
  const std::string& ResultImageDirectory() const { return FResultImageDirectory; }
  const std::string& ResultFile() const { return FResultFile; }
  const std::string& ResultFileDB() const { return FResultFileDB; }
  const std::string& ResultFileDetail() const { return FResultFileDetail; }
  // The partner program's command line: "ProgramFile" then a blank and "entry" for every
  // non-empty entry of ProgramFileParameter; quotes inside are not escaped.
  std::string ProgramCall() const;

  // Send-only setters: store the value unchanged in miSend, refuse in miReceive.
  void SetAutomatic(bool Value);
  void SetBAResult(bool Value);
  void SetResultDetail(bool Value);
  void SetResultImage(bool Value);
  void SetStoppAtEnd(bool Value);
  void SetResultRequest(bool Value);
  void SetResultFileAppend(bool Value);
  void SetResultFile(const std::string& Value);
  void SetResultFileDetail(const std::string& Value);
  void SetResultFileDB(const std::string& Value);
  void SetProgramFile(const std::string& Value);
  void SetResultImageDirectory(const std::string& Value);

  // ---- Reading and writing ----
  // Reads the exchange named by the command line: parameter 1 is an exchange file, or the first
  // of one or more record files. True when at least one record was read.
  bool Read();
  // The same for one named file (a record file gives one record).
  bool ReadFromFile(const std::string& pFileName);
  // Writes the exchange file (send mode and a sender required); keys it does not write keep
  // their old content. Throws EFileError when the file cannot be written.
  bool WriteIni(const std::string& pFileName);

  // ---- Records ----
  // Copies of record i; i in 0 .. Count-1 (std::out_of_range otherwise).
  structImage GetImage(int i) const;
  structSubject GetSubject(int i) const;
  // Stores image and subject as record i; false (nothing changed) unless 0 <= i < Count.
  bool SetRecord(int i, const structImage& pImage, const structSubject& pSubject);
  // Records built from the arguments; the component is not changed.
  structImage Image(const std::string& pFileName, int pPp100MM, int pExclusionCircleRadiusInPixel,
                    int pExclusionCircleX0InPixel, int pExclusionCircleY0InPixel,
                    const std::string& pResultFileDB, const std::string& pDate,
                    const std::string& pTime) const;
  structSubject Subject(const std::string& pName, const std::string& pFirstName,
                        const std::string& pBirthDate) const;

  // ---- Name/value pairs ----
  void AddAdditional(const std::string& pName, const std::string& pValue);
  void ClearAdditional();
  // Replaces pair n when it exists in both lists; false (nothing changed) otherwise.
  bool SetAdditional(int n, const std::string& pName, const std::string& pValue);
  // Name or value of pair n; "" when pair n does not exist in both lists.
  std::string GetAdditionalName(int n) const;
  std::string GetAdditionalI(int n) const;
  // Value of the last pair named exactly pName (case-sensitive) that has a value; "" when none.
  std::string GetAdditionalS(const std::string& pName) const;

  // ---- Send side ----
  // The seven options set to the single- or multi-analysis preset through their setters;
  // in miReceive one message and nothing changed.
  void SetSingleAnalyse();
  void SetMultiAnalyse();
  // True when ProgramFile names an existing file; a message otherwise.
  bool CheckProgramFile();
  // Starts the partner program with ProgramCall, split by shell word rules and run without a
  // shell, and blocks until it has ended. False with a message when ProgramFile does not exist
  // or the program cannot be started.
  bool Start();
  // Let the user choose ResultFile or ResultImageDirectory (send mode only); true when chosen.
  bool ResultFileDialog();
  bool ResultImageDirectoryDialog();
  // Deletes the file ResultFile; errno stays as the deletion left it.
  bool DeleteResultFile();
  // True when the command line names record files: parameter 1 or 2 is a file with a section
  // RecordData, or parameters 1 and 2 both end in ".inf" (any case; the files are not opened).
  bool CheckIfImagesFromTeachScreen();

 private:
  void ResetRecords();
  bool ParseExchangeFile(const std::string& pFileName);
  void ReadCameraSettings(structImage& pImage, const std::string& pCameraType) const;
  // Reads record k from the section RecordData of a record file.
  void ReadRecordFile(int k, const std::string& pFileName);
  static std::string RemoveTrailingBackslash(const std::string& text);
  // Empties the records; Count 0.
  void EmptyRecords();
  bool RefusedInReceiveMode(const char* message) const;
  bool HasRecordData(const std::string& pFileName) const;
  std::string DefaultResultImageDirectory() const;
  std::string DefaultResultFile() const;
  std::string DefaultResultFileDetail() const;

  ModeInterfaceBA FMode;
  bool FAutomatic = false;
  bool FResult = false;
  bool FResultDetail = false;
  bool FResultImage = false;
  bool FStoppAtEnd = true;
  bool FResultRequest = true;
  bool FResultFileAppend = false;
  std::string FProgramFile;
  std::string FResultImageDirectory;
  std::string FResultFile;
  std::string FResultFileDetail;
  std::string FResultFileDB;
  std::vector<structImage> FImages;
  std::vector<structSubject> FSubjects;
  int32_t FCount = 0;
  structAdditional FAdditional;

 public:
  std::vector<std::string> ProgramFileParameter;  // arguments of the partner program
  std::string Sender;                             // required for writing
  std::string Receiver;

 private:
  TExchangeEnvironment FEnvironment;
};
