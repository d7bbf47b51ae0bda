// The machine's port tracing: the counts and log lines of port reads and
// writes the hardware log level asks for.

#include <string>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"

void Machine::TracePortRead(uint16_t port, uint8_t value) {
  const int32_t level = m_settings.HardwareLogLevel;
  if (level < 1) return;
  ++m_portReads[port];
  if (level < 2) return;
  const velvz80::Z80& z80 = GetZ80();
  VelvyLog::Get().Log(0, "[MACH] Z80 is reading port " + utils::HexWord(port) + ". Result: " +
                             utils::HexByte(value) + ". PC: " + utils::HexWord(z80.PC) +
                             ", T-States: " + std::to_string(z80.TStates));
}

void Machine::TracePortWrite(uint16_t port, uint16_t value) {
  const int32_t level = m_settings.HardwareLogLevel;
  if (level < 1) return;
  ++m_portWrites[port];
  // Writes are far more frequent than reads in most programs (border,
  // beeper), so they are only logged one level higher.
  if (level < 3) return;
  const velvz80::Z80& z80 = GetZ80();
  VelvyLog::Get().Log(0, "[MACH] Z80 is writing value " + utils::HexWord(value) + " to port " +
                             utils::HexWord(port) + ". PC: " + utils::HexWord(z80.PC) +
                             ", T-States: " + std::to_string(z80.TStates));
}
