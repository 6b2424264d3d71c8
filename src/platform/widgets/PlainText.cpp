/*
 * Makes text literal before Qt interprets it, escaping tool tips only where Qt would detect rich
 * text, so ordinary text passes unchanged.
 */
#include "platform/widgets/PlainText.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QLatin1String("<p style='white-space:pre'>") + text.toHtmlEscaped() + QLatin1String("</p>");
}

void ShowPlainToolTip(const QHelpEvent& event, const QString& text, QWidget* widget, const QRect& rect) {
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event.globalPos(), PlainToolTip(text), widget, rect);
}

QString PlainWindowTitle(const QString& text) {
  // Works on a copy; "a[*].jpg" becomes "a[*][*].jpg".
  QString title = text;
  return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}
