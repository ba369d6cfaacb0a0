// The program's table of engine result texts, used by the result check's message box.
#pragma once

#include "engine/AudioEngine.h"

namespace quorvel {

// Returns a constant, never-null text for an engine result code.
// 0 gives "No errors."; each code from 1 to 67 has its own one-line, plain-ASCII text of
// at most 186 characters that ends in exactly one blank (the box's format puts the line
// feed straight after it); any other value, negative ones included, gives "Unknown error.".
// The engine itself returns only the codes that engine/AudioEngine.h names; the rest of
// the range has texts too, so that whatever code arrives, the user reads a sentence.
// Pure: any thread may call it.
const char* FMOD_ErrorString(FMOD_RESULT code) noexcept;

}  // namespace quorvel
