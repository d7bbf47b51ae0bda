#pragma once

// The Korridan disassembler bound to a machine owner: it reads the owner's
// current machine through a callback (a given RAM page or ROM, or whatever
// is mapped), follows the owner's debugger display settings, and writes a range
// of memory to a file in one call. The host keeps one for stepping over
// instructions; the debugger's view and the disassemble-to-file script
// function make their own. Callers that decode single instructions set the
// context's flags themselves and read its text buffers.
//
// Calls come with the owner's machine to themselves (the owning thread).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/devtools/korridan.h"
#include "core/foundations/page_descriptor.h"
#include "core/foundations/status.h"

class MachineContext;
class MachineCreationContext;

// The debugger display settings a disassembly follows.
struct DisassemblyOptions {
  bool hex;                   // DebuggerResolveInHex: numbers in hexadecimal
  bool uppercase;             // DebuggerUppercaseDisassembly
  bool blankLineAfterBranch;  // DebuggerBlankLineAfterBranch

  // From any settings that carry those fields: a host's settings value, or
  // the program's settings object (the windowed program's debugger views).
  template <class Settings>
  static DisassemblyOptions Of(const Settings& settings) {
    return {settings.DebuggerResolveInHex, settings.DebuggerUppercaseDisassembly,
            settings.DebuggerBlankLineAfterBranch};
  }
};

class DisassemblerWrapper {
 public:
  // Paths of this many UTF-8 bytes or more are refused.
  static constexpr std::size_t kMaxPathBytes = 259;

  // With the owner's settings, or with the options given.
  explicit DisassemblerWrapper(MachineContext& owner);
  DisassemblerWrapper(MachineCreationContext& owner, const DisassemblyOptions& options);
  ~DisassemblerWrapper();
  DisassemblerWrapper(const DisassemblerWrapper&) = delete;
  DisassemblerWrapper& operator=(const DisassemblerWrapper&) = delete;

  // Number base, letter case and blank lines.
  void ApplyOptions(const DisassemblyOptions& options);

  // The context's reader: 0xFF without a machine; else the byte at the
  // address in the wrapper's page (its RAM page or ROM, or the mapping).
  static uint8_t ReadMemoryByte(KorridanContext* context, uint16_t address);

  // Disassembles start..end (the start's page chosen) to a file: a header
  // naming ":memory:", then one line per instruction. Bad parameter for a
  // path of 259 UTF-8 bytes or more (the file is not touched).
  Status DisassembleToFile(const std::filesystem::path& path, const PageDescriptor& start,
                           uint16_t end, bool showAddresses, bool labels);

  KorridanContext& GetContext() { return *m_context; }
  void SetPage(const PageDescriptor& page) { m_page = page; }
  const PageDescriptor& GetPage() const { return m_page; }
  bool IsLowerCase() const { return m_lowerCase; }

  // Texts and flags kept for the callers.
  std::string texts[3];
  uint8_t textFlags[3] = {0, 0, 0};

 private:
  MachineCreationContext& m_owner;
  std::unique_ptr<KorridanContext> m_context;
  PageDescriptor m_page{0, RAMPage::any, ROMType::any};
  bool m_lowerCase = true;
};
