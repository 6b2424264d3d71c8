#include "support/ui/WindowAccess.h"

#include "app/FormMain.h"

TDocument& TWindowAccess::Document(TFormMain& form) { return form.Document; }
TBrush& TWindowAccess::Brush(TFormMain& form) { return form.FBrush; }

TDocument& EditDocument(TFormMain* form) { return TWindowAccess::Document(*form); }
TBrush& EditBrush(TFormMain* form) { return TWindowAccess::Brush(*form); }
