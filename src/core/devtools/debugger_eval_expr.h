#pragma once

// The debugger's expression evaluator: the integer expressions of the base
// evaluator plus the machine's state by name. Breakpoint conditions, watch
// and address fields, the debugger console and the inline assembler's
// operands go through it, and script snippets have their '@' names expanded
// by it before they run.
//
//   @rw @addr @ts @totalts @beamx @beamy @ram_page @border, the tape
//   (@tapeblock @tapeplaying @tapepaused @tapestopped), the ZX Printer
//   (@zxprinter_state @zxprinter_styluspos @zxprinter_rollsize) and the
//   flag tests (@m @p @z @nz @5 @n5 @h @nh @3 @n3 @pe @po @n @nn @c @nc);
//   register names in lower case (pc, a, hl', ixh ... wait);
//   symbols of the loaded symbol files and the exposed system variables;
//   the functions HIGH, LOW, WORD and "*" (a word read from memory) and the
//   word operators AND, OR, XOR, NOT.
//
// Names are compared exactly: PC in capitals is looked up as a symbol.
// The evaluator reads the machine without locks of its own; its owner
// serialises use, as for every evaluator.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundations/evaluator.h"

class Machine;
class SymbolCollection;

// What the evaluator reads of its owner besides the machine's processor and
// memory. The host implements it.
class DebuggerEvalOwner {
 public:
  virtual ~DebuggerEvalOwner() = default;
  // The current machine; null when there is none.
  virtual Machine* GetEvalMachine() = 0;
  // The owner's symbols; null when it keeps none.
  virtual SymbolCollection* GetEvalSymbols() = 0;
  // The border colour 0-7 of a Spectrum-family machine; -1 on others.
  virtual int32_t GetBorderColour() = 0;
  // The tape: false without one; else the block number plus 1 and the deck
  // status (0 stopped, 1 playing, 2 paused, 3 recording).
  virtual bool GetTapeState(int64_t& blockPlusOne, int32_t& status) = 0;
  // An attached ZX Printer: false without one; else its stylus state, the
  // stylus position and the lines of paper on the roll.
  virtual bool GetPrinterState(int32_t& state, int32_t& stylusPosition, int32_t& rollLines) = 0;
};

class DebuggerEvalExpr : public utils::Evaluator {
 public:
  // One entry of the '@' names. Kinds below 256 are flag masks of F.
  struct AtVariable {
    std::string_view name;
    uint32_t kind;
    bool negate;
  };

  explicit DebuggerEvalExpr(DebuggerEvalOwner& owner);
  ~DebuggerEvalExpr() override;

  // Sets a register by name (only its part for a half: a = 0x12 changes the
  // high byte of AF). False for a name not in the register table and for
  // intvec; nothing is written without a machine.
  bool SetRegister(std::string_view name, uint64_t value);

  // Replaces each '@' name outside Lua strings by its value in decimal.
  // Quoted strings ('...' and "...") and long brackets ([[...]], [=[...]=]
  // ...) are left alone; names that resolve nowhere stay as they are.
  void ExpandText(std::string& text);
  // One name of ExpandText: from `position` (just after the '@'), the
  // character there and the letters and digits after it. On success gives
  // the value and the name's length.
  bool ExpandIdentifier(std::string_view text, std::size_t position, int64_t& value,
                        std::size_t& length);

  // The value of one '@' name.
  bool GetAtVariable(const AtVariable& entry, int64_t& value);
  static const AtVariable* FindAtVariable(std::string_view name);

 protected:
  bool ResolveIdentifier(std::string_view name, int64_t& value) override;
  bool EvaluateFunction(uint32_t id) override;

 private:
  bool ResolveSymbol(std::string_view name, int64_t& value);

  DebuggerEvalOwner& m_owner;
  uint32_t m_opHigh = 0;
  uint32_t m_opLow = 0;
  uint32_t m_opWord = 0;
  uint32_t m_opPeek = 0;
};
