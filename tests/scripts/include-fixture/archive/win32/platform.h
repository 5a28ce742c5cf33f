// A Windows file of a room: it may include a platform header.
#pragma once

#include <windows.h>
