/*
 * Forwards drawing to Paint, which gets the buffer but no rectangle list.
 */
#include "platform/widgets/PositionedLayer.h"

void TPositionedLayer::DrawInto(TBitmap32& buffer, std::span<const TRect>) { Paint(buffer); }
