#pragma once
#include <exception>
#include <string>

// What the program was doing when an error came; the language's sentence for it leads the message.
enum class TErrorTask {
  OpenPicture,     // opening a picture (File > Open, a recent picture, a picture from the host)
  ReadPhotograph,  // reading the photograph again to save it at full detail
  SavePicture,     // saving the retouched picture
  WriteSettings,   // writing Kosmara.ini
  WriteReport,     // writing the used-products page
  AddStroke,       // adding a stroke's step to the edit history
  Undo,            // reading (and writing) the edit history to undo
  Redo,            // reading the edit history to redo
  ProductPicture,  // showing the selected product's picture
  FindHostFile,    // finding a file a host program names (the search gave up: EPathSearchLimit)
  Start,           // making the windows at start-up
};

// The language's message for error, which came during task: the task's sentence (MessageText),
// then the file in quotation marks and the reason in the language. The file is path, or the
// error's own (EFileError::Path(), EPathSearchLimit::Path()) when path is empty; the reason is
// SystemErrorText of the system's errno (EFileError, std::system_error, an unreadable picture), or for a
// picture that did not open the sentence of its kind with its declared size where that matters. An error's
// what() is the program's English and is never shown under the language's words. The picture decoder's own
// failures (EDecoderProcess) are told by the window, which knows the decoder program: for them this gives the
// task's sentence alone.
std::string MessageFor(const std::exception& error, TErrorTask task, const std::string& path = {});
