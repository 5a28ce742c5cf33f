// A portable file of a room that a platform header reaches through another
// file it includes: refused.
#pragma once

#include "archive/win32/platform.h"
