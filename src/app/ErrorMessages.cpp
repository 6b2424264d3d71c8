/*
 * Turns an exception and the task that failed into one message for the user. The exception's
 * dynamic type supplies the file name, the system error and the details of a picture failure; the
 * task then chooses the sentence. Texts are requested by a key together with an English sentence,
 * and the file and reason are added around them.
 */
#include "app/ErrorMessages.h"

#include <new>
#include <system_error>

#include "decoder/DecoderFailure.h"
#include "exchange/ExchangePaths.h"
#include "image/ImageLoader.h"
#include "platform/core/Files.h"
#include "platform/core/MessageTexts.h"

namespace {

// lead, then on lines of their own the file in quotation marks (when there is one) and the
// system's reason in the language (when error is not 0).
std::string WithFile(std::string lead, const std::string& file, int error) {
  // For the file a.ini and error 0 the result is the lead and a second line with "a.ini" in
  // quotation marks; with no file and a nonzero error the second line is the system's reason.
  if (!file.empty()) lead.append("\n\"").append(file).append("\"");
  if (error != 0) lead.append("\n").append(SystemErrorText(error));
  return lead;
}

// The system's errno value an error carries, 0 when it has none.
int SystemErrorOf(const std::exception& e) {
  // The first type that matches decides, even when the error it carries is 0.
  if (const auto* file = dynamic_cast<const EFileError*>(&e)) return file->Error();
  if (const auto* picture = dynamic_cast<const EImageLoad*>(&e)) return picture->Error();
  // Values of generic_category are errno values. A code of another category has its own numbering
  // and counts as 0, so WithFile adds no reason for it.
  if (const auto* system = dynamic_cast<const std::system_error*>(&e))
    return system->code().category() == std::generic_category() ? system->code().value() : 0;
  return 0;
}

// The message for a picture that did not open: the language's sentence for the kind of failure,
// the file, and the reason or the declared size.
std::string PictureMessage(const EImageLoad& e, const std::string& path) {
  std::string size;
  // The size stays empty unless a positive width was declared; 12000 by 9000 gives a line "12000 x
  // 9000". Just the messages about size and memory append it.
  if (e.WidthOrig() > 0)
    size.append("\n")
        .append(std::to_string(e.WidthOrig()))
        .append(" x ")
        .append(std::to_string(e.HeightOrig()));
  switch (e.Kind()) {
    case TImageLoadError::UnknownFormat:
      // Put together from two texts because the path stands in the middle of the sentence.
      return MessageText("TheFile", "The file") + " \"" + path + "\" \r\n" +
             MessageText("InvalidFormat", "cannot be opened: Kosmara does not know its picture format.");
    case TImageLoadError::Unreadable:
      return FileMessage("ImageUnreadable", "The file cannot be read:", path, e.Error());
    case TImageLoadError::Truncated:
      return FileMessage("ImageTruncated", "The file is damaged or cut off:", path);
    case TImageLoadError::TooLarge:
      return FileMessage("ImageTooLarge",
                         "The picture is too large: Kosmara opens pictures of up to 100 megapixels.", path) +
             size;
    case TImageLoadError::OutOfMemory:
      return FileMessage("ImageNoMemory", "Not enough memory to open the picture:", path) + size;
    // Takes the kinds that have no sentence of their own.
    default:
      return FileMessage("ImageNotDecoded",
                         "The picture in this file cannot be read; the file may be damaged:", path);
  }
}

}  // namespace

std::string MessageFor(const std::exception& error, TErrorTask task, const std::string& path) {
  const auto* file = dynamic_cast<const EFileError*>(&error);
  const auto* search = dynamic_cast<const EPathSearchLimit*>(&error);
  // The caller's path comes first, then the one carried by a file error, then that of a search
  // that reached its limit. With none of them the name is empty.
  const std::string name = !path.empty() ? path : file ? file->Path() : search ? search->Path() : path;
  const int system = SystemErrorOf(error);
  const bool decoder = dynamic_cast<const EDecoderProcess*>(&error) != nullptr;
  // An EDecoderProcess is kept from PictureMessage even where it is an EImageLoad too, so opening
  // a picture then falls through to the more general sentences below.
  const auto* picture = decoder ? nullptr : dynamic_cast<const EImageLoad*>(&error);
  switch (task) {
    case TErrorTask::OpenPicture:
      if (picture) return PictureMessage(*picture, name);
      // Memory can also run out outside the loader's own error type; the user gets the same
      // sentence as for OutOfMemory, but without a size.
      if (dynamic_cast<const std::bad_alloc*>(&error))
        return FileMessage("ImageNoMemory", "Not enough memory to open the picture:", name);
      return FileMessage("ImageNotDecoded",
                         "The picture in this file cannot be read; the file may be damaged:", name);
    case TErrorTask::ReadPhotograph: {
      std::string text = MessageText(
          "PhotoUnreadable",
          "The photograph could not be read again to save it at full detail; nothing was written.");
      // The details follow on a new line when the exception is a picture error; otherwise the
      // first sentence stands alone.
      if (picture) text += "\r\n" + PictureMessage(*picture, name);
      return text;
    }
    case TErrorTask::SavePicture:
      return FileMessage("ImageNotSaved", "The picture could not be saved as:", name, system);
    case TErrorTask::WriteSettings:
      return FileMessage("SettingsNotWritten", "The settings could not be saved:", name, system);
    case TErrorTask::WriteReport:
      return FileMessage("ReportNotWritten", "The list of used products could not be written:", name, system);
    case TErrorTask::AddStroke:
      // The history tasks and the start use WithFile, which leaves out the quoted line when
      // neither the caller nor the exception names a file.
      return WithFile(MessageText("HistoryWriteError", "The stroke could not be added to the edit history."),
                      name, system);
    case TErrorTask::Undo:
      return WithFile(MessageText("HistoryUndoError",
                                  "The edit history could not be read or written; nothing was undone."),
                      name, system);
    case TErrorTask::Redo:
      return WithFile(
          MessageText("HistoryRedoError", "The edit history could not be read; nothing was redone."), name,
          system);
    case TErrorTask::ProductPicture:
      // No system error is passed here, so a reason found in the exception does not reach this
      // message.
      return FileMessage("ProductPictureUnreadable", "The picture of the product cannot be read:", name);
    case TErrorTask::FindHostFile:
      return FileMessage(
          "PathSearchLimit",
          "The search for a file that the host program names was given up: too many folders on "
          "its way differ only in the case of their letters:",
          name);
    case TErrorTask::Start:
      return WithFile(MessageText("CannotStart", "Kosmara cannot start:"), name, system);
  }
  // Reached only by a value outside the tasks above; the caller then gets an empty string.
  return {};
}
