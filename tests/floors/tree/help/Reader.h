#pragma once
#include "document/History.h"  // wrong: help stands alone among the kernels
#include "help/Contents.h"
