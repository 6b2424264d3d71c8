#pragma once
#include "image/Rows.h"
#include "document/History.h"  // wrong: the picture formats sit below the document
