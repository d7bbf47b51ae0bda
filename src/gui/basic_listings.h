#pragma once

// The BASIC program and the user variables held in a machine's memory, as
// the listing commands show them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/basic/basic_listing.h"
#include "core/foundations/status.h"

class Machine;

// (line number, text) of each program line; the model's own lister
// decides what a line is (the Jupiter Ace lists its dictionary).
Status ListProgramInMemory(Machine& machine, std::vector<std::pair<uint32_t, std::string>>& lines);
// The variables as (name, value) texts; unsupported for a model without
// BASIC variables.
Status ListVariablesInMemory(Machine& machine, std::vector<BASICVariable>& variables);
