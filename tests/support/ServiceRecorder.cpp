/*
 * Installs lambdas that capture this in the shared service table and puts the saved copy back on
 * destruction. Nested recorders must therefore end in reverse order.
 */
#include "support/ServiceRecorder.h"

TServiceRecorder::TServiceRecorder() : FSaved(Services()) {
  TPlatformServices& s = Services();
  s.MessageDlg = [this](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    Messages.push_back({text, type, buttons});
    // With the queue empty, a box that offers OK gets mrOk and one without it gets mrCancel.
    if (Answers.empty()) return (buttons & mbOK) ? TModalResult::mrOk : TModalResult::mrCancel;
    const TModalResult r = Answers.front();
    Answers.pop_front();
    return r;
  };
  s.FatalStop = [this] {
    // Counted before the throw, so a test that catches EFatalStop can still check the number.
    ++FatalStops;
    throw EFatalStop();
  };
  s.ShellOpen = [this](const std::string& target) {
    Opened.push_back(target);
    return true;
  };
  s.FreeBytes = [this](const std::string&) { return FreeBytes; };
}

TServiceRecorder::~TServiceRecorder() { Services() = FSaved; }
