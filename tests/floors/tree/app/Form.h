#pragma once
#include <QMainWindow>

#include "document/History.h"
#include "help/ui/About.h"
#include "platform/widgets/View.h"
