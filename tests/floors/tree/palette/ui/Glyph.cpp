#include <QImage>

#include "app/Form.h"
#include "palette/Palette.h"
#include "platform/widgets/View.h"
