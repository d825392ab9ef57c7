#pragma once
#include "profiler/clock/Counter.h"
#include "profiler/timing/Own.h"
#include "profiler/output/Writer.h"
