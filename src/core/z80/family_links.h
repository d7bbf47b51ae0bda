#pragma once

// What the machine-family processors ask of the host that owns their
// machine: the RZX recorder, which takes every interrupt as a frame boundary
// and every port read as recorded input, and the display switch the ZX81
// consults before it clears the picture it is about to draw.
//
// The host installs its implementation once at start-up (Install keeps the
// pointer only; the object must outlive every machine). Until then the
// default answers: nothing is being recorded and the display switch is on.

#include <cstdint>

class MachineHost;

class ProcessorHostLink {
 public:
  virtual ~ProcessorHostLink() = default;
  // Whether the host's RZX recorder is recording now.
  virtual bool IsRZXRecording(MachineHost* host);
  // An accepted maskable interrupt: the recorder closes its current frame.
  virtual void OnRZXInterrupt(MachineHost* host);
  // A port read whose value the recorder must store.
  virtual void AddRZXPortRead(MachineHost* host, uint8_t value);
  // The host's display switch (on by default).
  virtual bool IsDisplayOn(MachineHost* host);

  static ProcessorHostLink& Get();
  static void Install(ProcessorHostLink* link);
};
