/*
 * Paints a product's caption over its colour on a small image, measuring the text first to place
 * it.
 */
#include "palette/ui/ProductGlyph.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "palette/GlyphRules.h"
#include "platform/widgets/QtColor.h"

QImage MakeProductGlyph(TColor color, const QString& caption) {
  QImage glyph(ProductGlyphWidth, ProductGlyphHeight, QImage::Format_ARGB32);
  glyph.fill(QColorFromWinColor(color));

  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  font.setStyleStrategy(QFont::NoAntialias);
  // Measured for the image itself, so the width matches what the painter draws on it.
  const QFontMetrics metrics(font, &glyph);

  QPainter painter(&glyph);
  painter.setFont(font);
  painter.setPen(UseBlackText(color) ? Qt::black : Qt::white);
  painter.setClipRect(0, 1, ProductGlyphWidth, ProductGlyphHeight - 1);
  // drawText takes the baseline, so the ascent is added to the top row 1.
  painter.drawText(GlyphTextLeft(metrics.horizontalAdvance(caption)), 1 + metrics.ascent(), caption);
  return glyph;
}
