#pragma once
#include <string>

class TBrush;
class TDecoderWait;
class TDocument;
class TFormMain;

// The one way a window test reaches the main window's state past its actions and its const
// accessors (Document(), Brush()): the document and the brush to change, where a test sets up a
// state no action makes quickly (a history at its limit, an unsaved mark, a product's gloss), and
// a few flags of the window's own that no control shows.
struct TWindowAccess {
  static TDocument& Document(TFormMain& form);
  static TBrush& Brush(TFormMain& form);
  static bool HelpMode(const TFormMain& form);
  static void SetHelpMode(TFormMain& form, bool on);
  static bool LanguageFileRead(const TFormMain& form);
  static const std::string& HelpFile(const TFormMain& form);
  static bool ExchangeRunning(const TFormMain& form);
  static TDecoderWait* DecoderWaiting(const TFormMain& form);
  static bool WheelTurned(const TFormMain& form);
  static int AnimationDirection(const TFormMain& form);
};

// The document and the brush of form, to change.
TDocument& EditDocument(TFormMain* form);
TBrush& EditBrush(TFormMain* form);
// The what's-this mode is on (ActionContextHelp until the next left press).
bool InHelpMode(const TFormMain* form);
// Sets the what's-this mode's flag alone, as a test that ended the mode's cursor itself does.
void SetHelpMode(TFormMain* form, bool on);
// The language file in use is held in memory (from the first show to the close).
bool LanguageFileRead(const TFormMain* form);
// The help file last read or tried.
const std::string& HelpFileRead(const TFormMain* form);
// The exchange component exists (only while the receive step runs).
bool ExchangeRunning(const TFormMain* form);
// The wait of the decoding under way; null when none is.
TDecoderWait* DecoderWaiting(const TFormMain* form);
// A wheel turn moved the zoom and the outline stays where it is at the slider's handler.
bool WheelTurned(const TFormMain* form);
// The direction the comparison window's animation goes next (+1 or -1).
int AnimationDirection(const TFormMain* form);
