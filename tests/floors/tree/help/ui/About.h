#pragma once
#include <QDialog>

#include "app/Form.h"
