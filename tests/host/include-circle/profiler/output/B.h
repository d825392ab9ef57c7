#include "profiler/Top.h"
