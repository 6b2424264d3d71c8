#pragma once
#include <QString>  // wrong
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/widgets/View.h"  // wrong
#include "paint/Stroke.h"  // wrong
