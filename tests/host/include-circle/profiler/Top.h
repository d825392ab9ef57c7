#include "profiler/output/A.h"
