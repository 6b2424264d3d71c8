#pragma once
#include <FreeImage.h>  // wrong
#include "image/Rows.h"
