#pragma once

// MachineSettings: the settings a machine and everything built around it
// read, as one value.
//
// The program's settings object (core/database/config.h) is what the
// programs read from and write to the settings database. A host copies the
// part that its machine, the machine's peripherals, its tape deck, its
// snapshot readers and writers, its loads (how a disk boots, which machine a
// cartridge takes, side files, the peripherals of a model and of a file),
// its recorders, its assembler and its debugger support read into a
// MachineSettings value of its own when it is made, and changes that value
// only through MachineHost::ApplySettings. Every component reads
// the value its owner hands it (the machine context's GetSettings, or a
// reference passed at construction), never the program's settings object,
// so two hosts in one process can run with different settings.
//
// A component that reads a setting on a hot path (a port read, a frame)
// holds a reference to its owner's value, or copies the setting into a
// member when it is built and again when the owner says settings changed
// (Machine::ReadSettings); it never looks it up through a virtual call per
// access.
//
// The fields carry the names of the program's settings they copy. A value
// made without a settings object holds the program's defaults.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/database/config.h"

// Every plain setting the value holds, as (type, name). Keep the groups as
// the program's settings object orders them.
#define VELV_MACHINE_SETTING_FIELDS(X)         \
  /* The program the host runs in (edition::). */ \
  X(int32_t, edition)                          \
  /* Machine behaviour. */                     \
  X(bool, VerboseInformation)                  \
  X(bool, ShowMachineStateOnLoad)              \
  X(bool, Issue2)                              \
  X(bool, LateTimings)                         \
  X(bool, SubstitutePentagon128K)              \
  X(bool, GenuineKempstonJoystickInterface)    \
  X(bool, AllowControllerOverrides)            \
  /* Pacing. */                                \
  X(int32_t, EmulationSpeedPercent)            \
  X(bool, TapeUnthrottledLoad)                 \
  /* Sound. */                                 \
  X(bool, EmulateBeeper)                       \
  X(bool, EmulateAY)                           \
  X(bool, HearSpeech)                          \
  X(bool, HearSamples)                         \
  X(bool, FilteredBeeper)                      \
  X(int32_t, BeeperVolume)                     \
  X(int32_t, AYVolume)                         \
  X(int32_t, TapeVolume)                       \
  X(int32_t, SpeechVolume)                     \
  X(int32_t, SamplesVolume)                    \
  X(bool, LogSpeech)                           \
  /* Tapes. */                                 \
  X(bool, TapeAutoLoad)                        \
  X(bool, TapeFlashLoad)                       \
  X(bool, TapeEdgeDetection)                   \
  X(int32_t, TapeLoadModel)                    \
  X(bool, TapeAutoStopStart)                   \
  X(bool, TapeHearNoises)                      \
  X(bool, UseAuxSnapshotFiles)                 \
  /* Microdrives, floppy disks, Multiface. */  \
  X(int32_t, IF1Microdrives)                   \
  X(int32_t, MicrodriveCartridgeLoadModel)     \
  X(bool, FloppyAutoBoot)                      \
  X(bool, EnablePlus3DriveB)                   \
  X(bool, ZXPrinterSaveRollInSZX)              \
  X(bool, Multiface128For48kSpectrum)          \
  X(bool, Multiface1Visible)                   \
  /* ZX80, ZX81 and Jupiter Ace. */            \
  X(uint16_t, ZX80RAMSize)                     \
  X(uint16_t, ZX81RAMSize)                     \
  X(uint16_t, JupiterRAMSize)                  \
  X(bool, ZX80UseZX81ROM)                      \
  X(bool, ZX80ShowBASICErrors)                 \
  X(bool, ZX81ShowBASICErrors)                 \
  X(bool, JupiterShowSystemErrors)             \
  /* Snapshots, recordings and GIF. */         \
  X(bool, CompressZ80Snapshot)                 \
  X(bool, CompressSZXSnapshot)                 \
  X(bool, EmbedSZXTapeImages)                  \
  X(bool, CompressRZXPlaybackData)             \
  X(bool, RZXAutoRollbacks)                    \
  X(int32_t, RZXAutoRollbackMinutes)           \
  X(bool, RZXLastFrameOptimisation)            \
  X(bool, RZXRebuildSnapshotsOnImport)         \
  X(bool, GIFOptimiseTransparency)             \
  X(bool, GIFOptimiseSubWindow)                \
  X(int32_t, AVVideoProfile)                   \
  X(int32_t, AVVideoBitsPerSecond)             \
  X(int32_t, AVAACAverageBytesPerSecond)       \
  X(bool, AVVideoIncludeBorder)                \
  X(bool, AVVideoApplyEncodeWidthOverride)     \
  X(bool, AVVideoApplyEncodeHeightOverride)    \
  X(int32_t, AVVideoOverrideEncodeWidth)       \
  X(int32_t, AVVideoOverrideEncodeHeight)      \
  /* Debugger. */                              \
  X(bool, DebuggerUppercaseDisassembly)        \
  X(bool, DebuggerBlankLineAfterBranch)        \
  X(bool, DebuggerResolveInHex)                \
  X(bool, DebuggerExposeSysVars)               \
  X(bool, DebuggerShowBreakpointHitMsg)        \
  X(bool, DebuggerUseAsmCache)                 \
  X(bool, DebuggerShowFullAddress)             \
  X(bool, DebuggerAutoLoadSymbols)             \
  X(bool, DebuggerAutoLoadSource)              \
  X(bool, DebuggerAutoLoadROMSymbols)          \
  X(bool, DebuggerShowSingleStepTimes)         \
  X(int32_t, DebuggerAssemblerType)            \
  /* Assembler. */                             \
  X(bool, AsmShowSuccessfulMessage)            \
  X(bool, AsmOnErrorRunProgram)                \
  X(std::filesystem::path, AsmOnErrorProgramPath) \
  X(std::string, AsmOnErrorProgramArgs)        \
  /* Logging. */                               \
  X(int32_t, AssemblerLogLevel)                \
  X(int32_t, FloppyLogLevel)                   \
  X(int32_t, TapeLogLevel)                     \
  X(int32_t, AYLogLevel)                       \
  X(int32_t, EventLogLevel)                    \
  X(int32_t, HardwareLogLevel)                 \
  X(int32_t, DebuggerLogLevel)                 \
  X(int32_t, ZXInterface1LogLevel)             \
  X(int32_t, GameControllerLogLevel)           \
  X(int32_t, SnapshotProcessingLogLevel)       \
  /* BASIC listings and keyboard assist. */    \
  X(bool, gen_show_basic_lines_containing_code) \
  X(bool, gen_show_hidden_numbers)             \
  X(bool, gen_show_hidden_numbers_only_when_different) \
  X(bool, gen_spool_at_max_speed)

struct MachineSettings {
  // The program's defaults (those of a fresh settings object).
  MachineSettings();
  // The part of the program's settings that the value holds.
  explicit MachineSettings(const Config& config);

#define VELV_MACHINE_SETTING_FIELD(type, name) type name{};
  VELV_MACHINE_SETTING_FIELDS(VELV_MACHINE_SETTING_FIELD)
#undef VELV_MACHINE_SETTING_FIELD

  // The ROM each ROM type is read from (by ROMType), with its symbol and
  // listing files.
  std::array<RomSlotSettings, kRomSlotCount> rom_slots;
  // The peripherals a new machine of each model gets (absent: none).
  std::map<Model, PeripheralSet> model_peripherals;
  // The peripherals and controller profile that files of a digest bring.
  std::vector<SnapshotCustomisation> snapshot_customisations;
};
