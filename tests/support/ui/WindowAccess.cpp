/*
 * Reads and sets fields of the main window directly in the static members of one struct, and wraps
 * each in a free function for tests that hold a pointer to the form. The wrappers dereference that
 * pointer unchecked, so it must not be null. The references returned lead to the form's own
 * fields, not to copies.
 */
#include "support/ui/WindowAccess.h"

#include "app/FormMain.h"

TDocument& TWindowAccess::Document(TFormMain& form) { return form.FDocument; }
TBrush& TWindowAccess::Brush(TFormMain& form) { return form.FBrush; }
bool TWindowAccess::HelpMode(const TFormMain& form) { return form.lHelpMode; }
void TWindowAccess::SetHelpMode(TFormMain& form, bool on) { form.lHelpMode = on; }
// Here and in ExchangeRunning only the pointer's presence is tested, which says nothing about what
// the object holds.
bool TWindowAccess::LanguageFileRead(const TFormMain& form) { return form.LangIni != nullptr; }
const std::string& TWindowAccess::HelpFile(const TFormMain& form) { return form.m_asHelpFile; }
bool TWindowAccess::ExchangeRunning(const TFormMain& form) { return form.InterfaceBA != nullptr; }
// This is the pointer's value at the time of the call. Fetch it again after events have run rather
// than keep it.
TDecoderWait* TWindowAccess::DecoderWaiting(const TFormMain& form) { return form.DecoderWaiting; }
bool TWindowAccess::WheelTurned(const TFormMain& form) { return form.isWheel; }
int TWindowAccess::AnimationDirection(const TFormMain& form) { return form.iAnimationDirectionSign; }

// The free functions share several names with the struct's members, so the calls have to stay
// qualified.
TDocument& EditDocument(TFormMain* form) { return TWindowAccess::Document(*form); }
TBrush& EditBrush(TFormMain* form) { return TWindowAccess::Brush(*form); }
bool InHelpMode(const TFormMain* form) { return TWindowAccess::HelpMode(*form); }
void SetHelpMode(TFormMain* form, bool on) { TWindowAccess::SetHelpMode(*form, on); }
bool LanguageFileRead(const TFormMain* form) { return TWindowAccess::LanguageFileRead(*form); }
const std::string& HelpFileRead(const TFormMain* form) { return TWindowAccess::HelpFile(*form); }
bool ExchangeRunning(const TFormMain* form) { return TWindowAccess::ExchangeRunning(*form); }
TDecoderWait* DecoderWaiting(const TFormMain* form) { return TWindowAccess::DecoderWaiting(*form); }
bool WheelTurned(const TFormMain* form) { return TWindowAccess::WheelTurned(*form); }
int AnimationDirection(const TFormMain* form) { return TWindowAccess::AnimationDirection(*form); }
