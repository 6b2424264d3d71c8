#pragma once
#include <QImage>
#include <QString>

#include "platform/core/Color32.h"

// Glyph size of a product button, in pixels.
constexpr int ProductGlyphWidth = 32;
constexpr int ProductGlyphHeight = 16;

// A product button glyph (ARGB32, opaque): filled with the product colour, the caption in
// the 11-pixel (8 pt at 96 dpi) sans-serif font without antialiasing, black or white as
// UseBlackText says, its text cell's top-left at (GlyphTextLeft(text width), 1). Row 0 is
// never drawn on, so pixel (0, 0) is always the product colour; so is (1, 1) unless a caption
// 30 pixels or wider puts an accent or tall mark there. Needs a QGuiApplication.
QImage MakeProductGlyph(TColor color, const QString& caption);
