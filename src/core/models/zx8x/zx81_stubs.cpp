// Placeholders for the keyboard-assist, error-report, listing and tape-image
// services of the ZX80 and ZX81, until their own files take over.

#include "core/basic/character_table.h"
#include "core/models/zx8x/zx81.h"

// Gives fixed answers that neither read nor change the machine, except that the key hold count and
// the ROM character table follow IsZX80ROM(). Methods returning Status report unsupported and
// leave their output arguments as the caller passed them, so the status has to be checked before
// such an argument is used.
std::optional<std::string> ZX81::GetErrorReport() { return std::nullopt; }

Status ZX81::TextToKeystrokes(const std::string&, KeyboardAssistRequest&) {
  return Status::unsupported;
}

bool ZX81::IsReadyForKeystroke() const { return false; }

int32_t ZX81::GetKeyHoldCount() const { return IsZX80ROM() ? 18 : 36; }

std::optional<char> ZX81::GetCursorMode() const { return std::nullopt; }

// The reset drops a code left in the caller's variable by an earlier call, so the constant state 1
// comes with no error.
int32_t ZX81::GetEditorState(std::optional<int32_t>& errorCode) const {
  errorCode.reset();
  return 1;
}

std::optional<std::string> ZX81::GetAutoLoadCommand() const { return std::nullopt; }

void ZX81::GetSystemVariableTables(SystemVariableTables&) const {}

bool ZX81::IsValidErrorCode(int32_t) const { return false; }

std::string ZX81::GetErrorCodeText(int32_t) const { return {}; }

bool ZX81::IsAtEditLine() const { return false; }

// The getter's pointer is dereferenced unchecked, so both tables must exist; the choice is made
// anew at each call.
const CharacterTable& ZX81::GetROMCharacterTable() const {
  return *(IsZX80ROM() ? GetZX80CharacterTable() : GetZX81CharacterTable());
}

Status ZX81::ReadBASICVariables(std::vector<uint8_t>&) { return Status::unsupported; }

Status ZX81::DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>&, std::optional<bool>) {
  return Status::unsupported;
}

Status ZX81::ListTapeBASIC(const TapeDeck&, TapeListing&, std::optional<bool>,
                           std::optional<uint64_t>) const {
  return Status::unsupported;
}

Status ZX81::ListTapeBlockBASIC(const TapeDeck&, TapeListing&, std::optional<bool>,
                                uint64_t) const {
  return Status::unsupported;
}

// Clearing keeps a reused vector from passing off old lines as the present screen.
void ZX81::ScreenToText(std::vector<std::string>& lines) const { lines.clear(); }

Status ZX81::SetMemoryPages(const std::vector<AssembledPage>&, MemoryCopyMode) {
  return Status::unsupported;
}

Status ZX81::CreateTapeFromAssembledPages(const AssembledProgram&) { return Status::unsupported; }

Status ZX81::CreateZX80TapeImage(const AssembledProgram&) { return Status::unsupported; }

Status ZX81::CreateZX81TapeImage(const AssembledProgram&) { return Status::unsupported; }

// With no status to return, the entry simply keeps its contents.
void ListZX81ProgramImage(const std::vector<uint8_t>&, std::size_t, TapeListing::Entry&,
                          std::optional<bool>) {}
