#pragma once
#include "document/History.h"  // wrong: the picture formats sit below the document
#include "image/Rows.h"
