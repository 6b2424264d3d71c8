// Main window: pictures from outside decoded by the decoder program.
#include <QString>

#include "app/DecoderWait.h"
#include "app/FormMain.h"
#include "decoder/DecoderJob.h"

// Waits for a decoder job behind a progress display with a cancel button, and turns a decoder
// failure into text for a message box. The wait object lives on the stack, so DecoderWaiting
// points to it only while Run works and is null again before the object dies.
void TFormMain::WaitForDecoder(TDecoderJob& job) {
  TDecoderWait wait(job, this,
                    QString::fromStdString(MessageText("DecodeProgress", "Decoding the picture...")),
                    QString::fromStdString(MessageText("DecodeCancel", "Cancel")));
  DecoderWaiting = &wait;
  wait.Run();
  DecoderWaiting = nullptr;
}

std::optional<std::string> TFormMain::DecoderFailureText(const EDecoderProcess& e,
                                                         const std::string& FileName) const {
  // The failures of one picture start with its name; Missing names the decoder program instead,
  // because then no picture can be opened.
  const std::string file = MessageText("TheFile", "The file") + " \"" + FileName + "\"\r\n";
  switch (e.Failure()) {
    case TDecoderFailure::Missing:
      return MessageText("DecoderMissing",
                         "The picture decoder of Kosmara is missing or cannot be started; no picture can be "
                         "opened:") +
             "\r\n\"" + e.Program() + "\"";
    case TDecoderFailure::Crashed:
      return file + MessageText("DecodeFailed", "could not be decoded.");
    case TDecoderFailure::OutOfMemory:
      return file + MessageText("DecodeTooMuchMemory", "takes more memory than allowed.");
    case TDecoderFailure::TooLong:
      return file + MessageText("DecodeTooLong", "took too long to decode.");
    case TDecoderFailure::Cancelled:
      // No text means nothing to report: OpenImage then returns false without a message.
      return std::nullopt;
  }
  return std::nullopt;
}
