#pragma once
#include <QRect>
#include <QString>

class QHelpEvent;
class QWidget;

// Text from a file or a path shown as it stands. Qt takes text that begins like HTML for rich
// text and loads what its tags name: an <img src="/dev/zero"> reads that file in the program. A
// label showing such text is given Qt::PlainText; tool tips have no such setting and go through
// these.

// The tool tip that shows text literally: text itself when Qt takes it for plain text, otherwise
// the text escaped as HTML, its blanks kept and its lines unwrapped.
QString PlainToolTip(const QString& text);

// Shows text literally as widget's tool tip for the help event, kept while the pointer stays in
// rect (the whole widget when empty); an empty text hides any tool tip.
void ShowPlainToolTip(const QHelpEvent& event, const QString& text, QWidget* widget, const QRect& rect = {});

// The window title that shows text literally: Qt takes "[*]" in a title for the mark of unsaved
// changes and drops it; doubled, it shows as written.
QString PlainWindowTitle(const QString& text);
