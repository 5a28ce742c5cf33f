// A header of the lowest room that includes one of a higher room: refused.
#pragma once

#include "recorder/leaky.h"
