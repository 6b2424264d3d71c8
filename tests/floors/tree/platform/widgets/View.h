#pragma once
#include <QWidget>

#include "platform/core/Core.h"
#include "palette/Palette.h"  // wrong
#include "app/Form.h"  // wrong
#include "help/ui/About.h"  // wrong
