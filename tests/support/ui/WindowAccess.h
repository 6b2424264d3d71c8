#pragma once

class TBrush;
class TDocument;
class TFormMain;

// The one way a window test reaches the main window's state past its actions: the document and
// the brush, to change, where a test sets up a state no action makes quickly (a history at its
// limit, an unsaved mark, a product's gloss). Reading them goes through TFormMain's const
// accessors.
struct TWindowAccess {
  static TDocument& Document(TFormMain& form);
  static TBrush& Brush(TFormMain& form);
};

// The document and the brush of form, to change (TWindowAccess).
TDocument& EditDocument(TFormMain* form);
TBrush& EditBrush(TFormMain* form);
