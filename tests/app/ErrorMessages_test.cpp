// One message per error and task: the language's sentence, the file and the reason in the
// language, never the error's English what().
#include "app/ErrorMessages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <system_error>

#include "exchange/ExchangePaths.h"
#include "image/ImageLoader.h"
#include "platform/core/Files.h"
#include "platform/core/MessageTexts.h"
#include "support/Sandbox.h"

namespace {

// Selects a message file for the length of a scope. The destructor resets the choice, so one
// test's language does not carry over into the next. It has to be a named variable: a temporary
// would reset at the end of its own statement.
struct TLanguage {
  explicit TLanguage(const std::string& file) { SetMessageFile(file); }
  ~TLanguage() { SetMessageFile(""); }
};

TEST(MessageFor, GivesTheTasksSentenceTheFileAndTheReasonInTheLanguage) {
  const TLanguage english("");
  // The error number, not the operation word, supplies the reason: ENOSPC becomes "The disk is
  // full." in the expected texts.
  const EFileError full("write", "/h/KOSMtmpBMP2.bmp", ENOSPC);
  // With error number 0 there is no reason to translate, so the expected message stops after the
  // file and the English text is left out.
  const EFileError damaged("read", "/h/KOSMtmpBMP0.bmp", 0, "/h/KOSMtmpBMP0.bmp: not a BMP file");
  // Carries a finished English sentence, yet the expected text is built from the task, the path
  // and EROFS.
  const EFileError saved("save", "/p/out.jpg", EROFS, "The picture could not be saved as \"/p/out.jpg\".");
  // 12000 x 9000 is 108 million pixels, above the 100 megapixels the message names; both
  // dimensions must appear in its last line.
  const EImageLoad large(TImageLoadError::TooLarge, "too large", 12000, 9000);
  const EImageLoad unknown(TImageLoadError::UnknownFormat, "unknown");
  const std::bad_alloc memory;
  // Has no file of its own; its label "temporary folder" must not show up in the message.
  const std::system_error folder(EACCES, std::generic_category(), "temporary folder");
  const EPathSearchLimit search("/h/photos/A.JPG");
  const struct {
    // A reference to the base class keeps the derived error intact, so MessageFor can still tell
    // the types apart. The errors above must outlive the table.
    const std::exception& Error;
    TErrorTask Task;
    // An empty Path leaves the error's own file, where it has one, to be shown. A given Path takes
    // precedence: the WriteSettings case shows the settings file although its error names a
    // history file.
    std::string Path, Expected;
  } cases[] = {
      {full, TErrorTask::AddStroke, "",
       "The stroke could not be added to the edit history.\n\"/h/KOSMtmpBMP2.bmp\"\nThe disk is full."},
      {damaged, TErrorTask::Undo, "",
       "The edit history could not be read or written; nothing was undone.\n\"/h/KOSMtmpBMP0.bmp\""},
      {saved, TErrorTask::SavePicture, "",
       "The picture could not be saved as:\n\"/p/out.jpg\"\nThe disk is read-only."},
      {full, TErrorTask::WriteSettings, "/c/Kosmara.ini",
       "The settings could not be saved:\n\"/c/Kosmara.ini\"\nThe disk is full."},
      {large, TErrorTask::OpenPicture, "/p/big.tif",
       "The picture is too large: Kosmara opens pictures of up to 100 megapixels.\n\"/p/big.tif\"\n12000 x "
       "9000"},
      {unknown, TErrorTask::OpenPicture, "/p/a.xyz",
       "The file \"/p/a.xyz\" \r\ncannot be opened: Kosmara does not know its picture format."},
      {memory, TErrorTask::OpenPicture, "/p/a.jpg", "Not enough memory to open the picture:\n\"/p/a.jpg\""},
      {large, TErrorTask::ReadPhotograph, "/p/big.tif",
       "The photograph could not be read again to save it at full detail; nothing was written.\r\n"
       "The picture is too large: Kosmara opens pictures of up to 100 megapixels.\n\"/p/big.tif\"\n12000 x "
       "9000"},
      {folder, TErrorTask::Start, "", "Kosmara cannot start:\nAccess was denied."},
      {search, TErrorTask::FindHostFile, "",
       "The search for a file that the host program names was given up: too many folders on its way differ "
       "only in the case of their letters:\n\"/h/photos/A.JPG\""},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageFor(c.Error, c.Task, c.Path), c.Expected) << c.Error.what();
}

// A history file that cannot be written shows the language's words throughout: no English text
// of the error under the translated sentence.
TEST(MessageFor, AHistoryErrorSpeaksTheLanguageInUse) {
  // Stays in force until the test ends, so MessageFor below reads the German sentences.
  const TLanguage german(DataDir() + "lang/KSLang-de.ini");
  const EFileError full("create", "/h/KOSMtmpBMP2.bmp", ENOSPC);
  // The path is left to its default, so the file line comes from the error, and ENOSPC again
  // selects the reason, now in German.
  EXPECT_EQ(MessageFor(full, TErrorTask::AddStroke),
            "Der Pinselstrich konnte nicht in den Bearbeitungsverlauf aufgenommen werden.\n"
            "\"/h/KOSMtmpBMP2.bmp\"\nDer Datenträger ist voll.");
}

}  // namespace
