#pragma once

// The one-line text by which a tape block is shown to people: the tape
// browser, the script bindings, the deck's "Now playing" log line and the
// save warnings all use it.

#include <string>

#include "core/tape/cassette_block.h"

// The block's description, built and cached in the record on the first call
// (together with its further lines and decoded file name); later calls
// answer the cached text. A payload of another structure than the record's
// kind names throws std::bad_any_cast.
const std::string& TapeBlockDescription(CassetteBlock& block);
