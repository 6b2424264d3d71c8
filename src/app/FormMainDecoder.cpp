// Main window: pictures from outside decoded by the decoder program.
#include <QString>

#include "app/DecoderWait.h"
#include "app/FormMain.h"
#include "decoder/DecoderProcess.h"
#include "decoder/DecoderRows.h"
#include "image/PictureDecoder.h"

void TFormMain::UseDecoderProcess(const std::string& helper, const std::string& testAction) {
  sDecoderProgram = helper;
  FDecoderInstalled = true;
  StartDecoderAhead(helper);  // the first picture need not wait for the program to load
  PictureDecoder() = [this, helper, testAction](const std::string& path, bool reduce, uint32_t maxSide) {
    TDecoderProcess process(helper, path, reduce, testAction, maxSide);
    TDecoderWait wait(process, this,
                      QString::fromStdString(MessageText("DecodeProgress", "Decoding the picture...")),
                      QString::fromStdString(MessageText("DecodeCancel", "Cancel")));
    DecoderWaiting = &wait;
    wait.Run();
    DecoderWaiting = nullptr;
    return process.Result();
  };
  // Saving at full detail reads the photograph again as rows while it writes the picture; it
  // waits without the progress dialog, within the same limits.
  PictureRowsDecoder() = [helper, testAction](const std::string& path,
                                              int fd) -> std::unique_ptr<TPictureRows> {
    return std::make_unique<TDecoderRows>(helper, path, testAction, fd);
  };
}

std::optional<std::string> TFormMain::DecoderFailureText(const EDecoderProcess& e,
                                                         const std::string& FileName) const {
  const std::string file = MessageText("TheFile", "The file") + " \"" + FileName + "\"\r\n";
  switch (e.Failure()) {
    case TDecoderFailure::Missing:
      return MessageText("DecoderMissing",
                         "The picture decoder of Kosmara is missing or cannot be started; no picture can be "
                         "opened:") +
             "\r\n\"" + sDecoderProgram + "\"";
    case TDecoderFailure::Crashed:
      return file + MessageText("DecodeFailed", "could not be decoded.");
    case TDecoderFailure::OutOfMemory:
      return file + MessageText("DecodeTooMuchMemory", "takes more memory than allowed.");
    case TDecoderFailure::TooLong:
      return file + MessageText("DecodeTooLong", "took too long to decode.");
    case TDecoderFailure::Cancelled:
      return std::nullopt;
  }
  return std::nullopt;
}
