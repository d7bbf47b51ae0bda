#include "basic_listings.h"

#include "core/machine/machine.h"
#include "core/models/spectrum/speccy.h"
#include "core/models/zx8x/zx81.h"

Status ListProgramInMemory(Machine& machine, std::vector<std::pair<uint32_t, std::string>>& lines) {
  // The program part of the machine's in-memory listing (ListBASICInMemory
  // adds the variables and the frame lines, which the commands do not show).
  return machine.DumpBASICArea(lines, std::nullopt);
}

Status ListVariablesInMemory(Machine& machine, std::vector<BASICVariable>& variables) {
  if (auto* speccy = dynamic_cast<Speccy*>(&machine)) return speccy->ReadBASICVariables(variables);
  if (auto* zx81 = dynamic_cast<ZX81*>(&machine)) return zx81->ReadBASICVariables(variables);
  return Status::unsupported;
}
