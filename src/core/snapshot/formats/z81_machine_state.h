#pragma once

// What the Z81 snapshot reader and writer need of a ZX80 or ZX81 beyond the
// Machine base: the display state the file carries (VSYNC, the NMI
// generator and the line counter). The ZX80/ZX81 model implements it; the
// reader finds it by a cast of the host's machine, and a machine without it
// is no ZX80 or ZX81.

#include <cstdint>
#include <optional>

struct Z81DisplayState {
  bool vsync = false;
  bool nmiGenerator = false;
  uint32_t lineCounter = 0;
};

class Z81MachineState {
 public:
  // Applies what a file gives, in this order: VSYNC (starting it clears the
  // line counter), the NMI generator, then the line counter (modulo 192), so
  // that a line counter given in the file wins.
  virtual void ApplyZ81DisplayState(std::optional<bool> vsync, std::optional<bool> nmiGenerator,
                                    std::optional<uint32_t> lineCounter) = 0;
  virtual Z81DisplayState GetZ81DisplayState() const = 0;

 protected:
  ~Z81MachineState() = default;
};
