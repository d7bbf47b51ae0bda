// The disassembler wrapper.

#include "core/devtools/disassembler_wrapper.h"

#include <cstring>

#include "core/foundations/text_utils.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"

namespace {

// Longer text is cut to size - 1 characters. strncpy writes no terminator in that case, so the
// last byte is set by hand; size must be at least 1.
void SetText(char* field, std::size_t size, const char* text) {
  std::strncpy(field, text, size - 1);
  field[size - 1] = '\0';
}

}  // namespace

DisassemblerWrapper::DisassemblerWrapper(MachineContext& owner)
    : DisassemblerWrapper(owner, DisassemblyOptions::Of(owner.GetSettings())) {}

DisassemblerWrapper::DisassemblerWrapper(MachineCreationContext& owner, const DisassemblyOptions& options)
    : m_owner(owner), m_context(std::make_unique<KorridanContext>()) {
  KorridanContext& c = *m_context;
  // Clears the whole context, so it has to come before any field is set. ApplyOptions runs last
  // because it changes single bits of the flags assigned below.
  std::memset(&c, 0, sizeof c);
  SetText(c.commentPrefix, sizeof c.commentPrefix, "; ");
  SetText(c.dataDirective, sizeof c.dataDirective, "db");
  c.cpuType = KORRIDAN_CPU_Z80;
  c.flags = KORRIDAN_QUIET | KORRIDAN_SPACED_OPCODES;
  // The static reader finds its wrapper through this pointer, so the wrapper must stay at one
  // address while the context is in use.
  c.userData = this;
  c.readByte = &DisassemblerWrapper::ReadMemoryByte;
  ApplyOptions(options);
}

DisassemblerWrapper::~DisassemblerWrapper() = default;

// Touches only its own two flag bits and the number format, so it can be called again without
// losing other flags set on the context.
void DisassemblerWrapper::ApplyOptions(const DisassemblyOptions& options) {
  KorridanContext& c = *m_context;
  if (options.hex) {
    c.radix = KORRIDAN_HEX;
    SetText(c.numberPrefix, sizeof c.numberPrefix, "$");
  } else {
    c.radix = KORRIDAN_DECIMAL;
    c.numberPrefix[0] = '\0';
  }
  c.numberSuffix[0] = '\0';
  if (options.uppercase) {
    c.flags |= KORRIDAN_UPPERCASE;
  } else {
    c.flags &= ~KORRIDAN_UPPERCASE;
  }
  m_lowerCase = !options.uppercase;
  if (options.blankLineAfterBranch) {
    c.flags |= KORRIDAN_BLANK_AFTER_FLOW;
  } else {
    c.flags &= ~KORRIDAN_BLANK_AFTER_FLOW;
  }
}

uint8_t DisassemblerWrapper::ReadMemoryByte(KorridanContext* context, uint16_t address) {
  auto* self = static_cast<DisassemblerWrapper*>(context->userData);
  const Machine* machine = self->m_owner.GetMachine();
  if (!machine) return 0xFF;
  // The address comes from the disassembler; only the RAM page and ROM are taken from m_page,
  // whose own address is ignored here.
  PageDescriptor where{address, self->m_page.ramPage, self->m_page.rom};
  return machine->Memory().PeekMemory(where);
}

Status DisassemblerWrapper::DisassembleToFile(const std::filesystem::path& path,
                                              const PageDescriptor& start, uint16_t end,
                                              bool showAddresses, bool labels) {
  // The reader uses this page during the run, and it stays selected afterwards, even when the path
  // is refused.
  m_page = start;
  const std::string file = utils::PathToUTF8(path);
  // The limit counts bytes, not characters: 130 two-byte characters make 260 and are refused.
  if (file.size() >= kMaxPathBytes) return Status::bad_param;
  KorridanContext& c = *m_context;
  // Callers share this context and may have left single-instruction flags set. They are cleared
  // first, and are not restored after the run.
  c.flags &= ~(KORRIDAN_SINGLE | KORRIDAN_NO_LINE_STEP | KORRIDAN_ADDRESSES | KORRIDAN_LABELS |
               KORRIDAN_OPCODES);
  if (showAddresses) c.flags |= KORRIDAN_ADDRESSES;
  if (labels) c.flags |= KORRIDAN_LABELS;
  SetText(c.outputFileName, sizeof c.outputFileName, file.c_str());
  SetText(c.sourceFileName, sizeof c.sourceFileName, ":memory:");
  c.start = start.address;
  c.end = end;
  const int result = Korridan_Disassemble(&c);
  // Results 0 and 9 both count as success; a number outside the list becomes unexpected.
  switch (result) {
    case 0:
    case 9: return Status::ok;
    case 1: return Status::out_of_memory;
    case 2:
    case 8: return Status::error_opening_file;
    case 3: return Status::error_saving_file;
    case 4:
    case 5: return Status::bad_param;
    case 6:
    case 7: return Status::unsupported;
    default: return Status::unexpected;
  }
}
