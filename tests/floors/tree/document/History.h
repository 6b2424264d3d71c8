#pragma once
#include "paint/Stroke.h"
#include "platform/core/Core.h"
