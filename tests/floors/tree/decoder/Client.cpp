#include "document/Report.h"  // wrong: the decoder sits below the document
#include "image/Rows.h"
