#include "image/Rows.h"
#include "document/Report.h"  // wrong: the decoder sits below the document
