// A portable header that includes a platform header: the check must refuse it.
#pragma once

#include <windows.h>
