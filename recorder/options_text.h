// The command line's texts, shared by the reading of options and their
// refusals. Each text returned stays valid until the next call that makes it.
#pragma once

#include "options.h"

// The rates as a sentence lists them: "44100, 32000, ... or 8000".
const char* RateList();
// An argument as a refusal quotes it: cut, if it must be, where a character
// begins, never inside one.
const char* QuotedArgument(const char* text);
// A refusal of the command line, as OptionsError gives it.
__attribute__((format(printf, 1, 2))) const char* Refusal(const char* format, ...);
