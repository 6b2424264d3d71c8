#include <FreeImage.h>  // wrong
#include <QtCore/QString>  // wrong
#include <qglobal.h>  // wrong
#include <string>

#include "document/History.h"
#include "paint/Stroke.h"
#include "palette/ui/Glyph.h"  // wrong
#include "platform/core/Core.h"
#include "platform/widgets/View.h"  // wrong
#include "app/Form.h"  // wrong
