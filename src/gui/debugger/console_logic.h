#pragma once

// The debugger window's command line without its window: reading a line
// (an expression with its sub-commands, an assignment to a register, or a
// dot command), the texts it answers with, and the inline assembler's
// statement handling. The effects go through a ConsoleTarget, which the
// debugger window implements with its views, the main window and the host;
// the tests implement it over a host of their own.
//
//   expression[,x|d|B|b[digits]|m[tab][f]]...   value in a base, memory window
//   register=expression[,...]                   assignment (names in lower case)
//   .a statement   .l statement                 assemble at the cursor / show bytes
//   .f text        .g [page:]address            find memory / go to
//   .w watch       .W watch                     add a watch / render it
//   .m address[,tab[,follow[,"name"]]]          memory window

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/page_descriptor.h"

struct MemoryTabList;
class Machine;

namespace velvz80 {
class Z80Instruction;
}

namespace debugger_console {

// Key of the disassembly view's own entry in the memory-tab settings.
inline constexpr int32_t kDisassemblySearchTab = 99;
// The message of a dot command that has no text of its own.
inline constexpr const char* kOkMessage = "OK 0:1";
// The answer when a change needs a machine and the host has none.
inline constexpr const char* kNoMachineMessage = "No machine: nothing was stored";

// What a console line acts on. Every operation takes the machine lock
// itself where it needs one.
class ConsoleTarget {
 public:
  virtual ~ConsoleTarget() = default;
  // The debugger's evaluator: false with its result text on failure.
  virtual bool Evaluate(std::string_view expression, int64_t& value, std::string& error) = 0;
  // Writes a register by its console name (only its part for a half);
  // false for a name that cannot be assigned.
  virtual bool AssignRegister(std::string_view name, int64_t value) = 0;
  // Whether the host has a machine to change.
  virtual bool HasMachine() = 0;
  // Hexadecimal as the form of a value that asks for none.
  virtual bool ResolveInHex() = 0;
  // Whether the memory window can be opened at all.
  virtual bool CanShowMemory() = 0;
  // Opens the memory window on an address expression: tab 1-4 selects
  // that tab, anything else keeps the current one. False when the window
  // cannot be opened.
  virtual bool ShowMemory(int tab, const std::string& address, bool follow, const std::string& name) = 0;
  // The inline assembler ("a" writes, "l" only shows).
  virtual bool AssembleLine(const std::string& statement, std::string& message, bool write) = 0;
  // Searches the memory the disassembly view shows for the text.
  virtual bool FindMemory(const std::string& text) = 0;
  // Moves the disassembly view to "[page:]address"; false when the text is
  // no address.
  virtual bool GoToAddress(const std::string& text) = 0;
  // Adds a watch to the watch window; false when there is no watch window.
  virtual bool AddWatch(const std::string& expression) = 0;
  // Renders a watch as the watch window would: false with an error text.
  virtual bool FormatWatch(const std::string& watch, std::string& text) = 0;
};

// Runs one line of the console; `result` receives the whole text of the
// result field. True when the line succeeded.
bool RunConsoleLine(ConsoleTarget& target, const std::string& line, std::string& result);
// A line that begins with ".".
bool RunDotCommand(ConsoleTarget& target, const std::string& line, std::string& result);
// The command "m": "address[,tab[,follow[,name]]]".
bool ConsoleShowMemory(ConsoleTarget& target, const std::string& arguments, std::string& message);

// The value as the console shows it: base 2 (digits clamped to 1..64, "b"
// after), 10 (signed) or 16 ("$" and lower-case digits, two's complement).
std::string FormatValue(int64_t value, int base, uint32_t binaryDigits);

// The find text of the "f" command stored in the disassembly view's
// memory-tab entry (made when missing) with its search-at-once flag set.
void StoreFindText(MemoryTabList& tabs, const std::string& text);

// The inline assembler over an encoder: `cursor` is where the statement is
// assembled for (and stored, when writing); `paused` whether the machine may
// be written; machine is null when the host has none. On a successful write
// `end` receives the location after the last byte.
bool AssembleStatement(velvz80::Z80Instruction& encoder, Machine* machine, bool paused,
                       const PageDescriptor& cursor, const std::string& statement, bool write,
                       std::string& message, PageDescriptor& end);

}  // namespace debugger_console
