#include "profiler/output/B.h"
