/*
 * Binds the text key of each keyed setting to a field of Config, together with a default and a
 * rule for values read from the database. The table is constant data: a member pointer in each
 * entry lets generic code reach the field in whatever Config object it is given, with no code per
 * setting. A reader looks up an entry, passes the number it read through ApplyKeyRange, and stores
 * the result only when that returns true. KeyValueOf goes the other way and copies a field out as
 * a typed value. Nothing here keeps state between calls.
 */
#include "core/database/config_keys.h"

#include <algorithm>
#include <array>

namespace {

using R = ConfigKeyRange;

// The model settings hold Model numbers.
constexpr int32_t kLastModel = kModelCount - 1;
// Converted to a plain integer because the table's int32_t{...} defaults take integers, not
// enumerators.
constexpr int32_t kModel48K = static_cast<int32_t>(Model::spectrum_48k);

// The helper macros use one token both as the database key and as the member name, so renaming a
// field also renames its key, and rows stored under the old name no longer match. The explicit
// type in front of each default picks the variant alternative and rejects a constant that doesn't
// fit.
#define KB(name, def) ConfigKey{#name, &Config::name, bool{def}}
#define KI(name, def) ConfigKey{#name, &Config::name, int32_t{def}}
// The bounds land in double members inside braces, which accept an integer there only if it is a
// compile-time constant that converts exactly.
#define KIR(name, def, range, lo, hi) ConfigKey{#name, &Config::name, int32_t{def}, range, lo, hi}
#define KW(name, def) ConfigKey{#name, &Config::name, uint16_t{def}}
// Serves both text and path fields: the member pointer selects the field type, while the default
// is held as a const char* for either.
#define KS(name) ConfigKey{#name, &Config::name, ""}

// The position of an entry matters, because Config::stored_keys runs parallel to this table.
// Entries are written out in full where the macros can't express them: keys with a dot, which is
// not valid in a member name, 64-bit and floating-point fields, and entries that set the trailing
// read flags. Those flags are positional, so such entries also spell out a range and two bounds
// that kNone ignores.
const ConfigKey kKeys[] = {
    // General, display and machine behaviour.
    KIR(EmulationSpeedPercent, 100, R::kClampUnsigned, 1, 100000),
    // None: the last model is used.
    KIR(StartupModel, kNoModel, R::kAccept, 0, kNoModel),
    KIR(LastModel, kModel48K, R::kAccept, 0, kLastModel),
    KB(PauseWhenMinimised, true),
    ConfigKey{"DisplayScale", &Config::DisplayScale, 2.0, R::kClamp, 1.0, 4.0},
    ConfigKey{"CustomDisplayScale", &Config::CustomDisplayScale, 2.0, R::kClamp, 1.0, 4.0},
    KB(UsingCustomDisplayScale, false),
    KIR(DisplayBorder, 50, R::kClampUnsigned, 0, 100),
    KI(DisplayRenderer, 0),
    KB(VerticalSync, true),
    KI(UITheme, 0),
    KB(AutomaticLoadState, false),
    KB(AutomaticSaveState, true),
    KB(ReopenToolsOnStartup, false),
    KI(WindowsOpenAtShutdown, 0),
    ConfigKey{"LastOptionsPage", &Config::LastOptionsPage, uint64_t{0}, R::kNone, 0, 0, true, true},
    KB(ShowLogOnStartup, false),
    KB(FirstTimeGUIRun, true),
    ConfigKey{"ImportedFromVL1", &Config::ImportedFromVL1, false, R::kNone, 0, 0, false},
    KI(ShiftKeys, 1),
    KB(ShowInformationBarMessages, true),
    KI(InformationBarMessageDuration, 10),
    KB(VerboseInformation, false),
    KB(ShowMachineStateOnLoad, false),
    KB(ViewExecutionTimes, false),
    KB(Issue2, false),
    KB(LateTimings, true),
    KB(SubstitutePentagon128K, false),
    KB(GenuineKempstonJoystickInterface, true),
    KB(AllowControllerOverrides, false),
    KB(UseAuxSnapshotFiles, false),
    KB(TakeSnapshotScreenshots, true),
    KB(SaveSnapshotPreview, true),
    KB(LoadSnapshotPreview, true),
    KB(PreviewShowBASIC, true),
    KB(PreviewShowUserVars, false),
    KB(PreviewAssembly, false),
    // Sound.
    KB(Muted, false),
    KB(EmulateBeeper, true),
    KB(EmulateAY, true),
    KB(HearSpeech, true),
    KB(HearSamples, true),
    KB(FilteredBeeper, true),
    KI(BeeperVolume, 100),
    KI(AYVolume, 100),
    KI(TapeVolume, 20),
    KI(SpeechVolume, 100),
    KI(SamplesVolume, 100),
    KB(LogSpeech, true),
    // Tapes.
    KB(TapeAutoLoad, true),
    KB(TapeFlashLoad, true),
    KB(TapeEdgeDetection, false),
    KI(TapeLoadModel, kNoModel),
    KB(TapeAutoStopStart, true),
    KB(TapeUnthrottledLoad, false),
    KB(TapeHearNoises, true),
    KB(TapeAutoShowBrowser, true),
    KB(TapeBrowserShowData, false),
    KB(TapeBrowserShowMoreInfo, false),
    // Microdrives, floppy disks, ZX Printer and Multiface.
    KIR(IF1Microdrives, 2, R::kAccept, 0, 8),
    KI(MicrodriveCartridgeLoadModel, kNoModel),
    KB(ShowMicrodriveWhenPresent, false),
    KB(ShowMicrodriveWhenAccessed, true),
    KB(ShowMicrodriveMapToo, false),
    KB(FloppyAutoBoot, true),
    KB(EnablePlus3DriveB, false),
    KB(ShowFloppyWhenPresent, false),
    KB(ShowFloppyWhenAccessed, true),
    KB(ShowFloppyDiskMap, false),
    KB(ShowFloppyDiskMapScaled, false),
    KB(ShowFloppyDiskMapSectorAccess, true),
    KI(FloppyDiskMapSectorAccessColdTime, 10),
    KB(ShowZXPrinterWhenPresent, false),
    KB(ShowZXPrinterWhenAccessed, true),
    KI(ZXPrinterExportLines, 0),
    KB(ZXPrinterSaveRollInSZX, true),
    KB(Multiface128For48kSpectrum, false),
    KB(Multiface1Visible, true),
    // ZX80, ZX81 and Jupiter Ace.
    KW(ZX80RAMSize, 16),
    KW(ZX81RAMSize, 16),
    KW(JupiterRAMSize, 19),
    KB(ZX80UseZX81ROM, false),
    KB(ZX80ShowBASICErrors, true),
    KB(ZX81ShowBASICErrors, true),
    KB(JupiterShowSystemErrors, true),
    // Snapshots, recordings, GIF and video.
    KB(CompressZ80Snapshot, true),
    KB(CompressSZXSnapshot, true),
    KB(EmbedSZXTapeImages, true),
    KB(CompressRZXPlaybackData, true),
    KB(RZXAutoRollbacks, true),
    KI(RZXAutoRollbackMinutes, 5),
    KB(RZXLastFrameOptimisation, true),
    KB(RZXRebuildSnapshotsOnImport, false),
    KI(GIFTargetFPS, 25),
    KB(GIFIncludeBorder, true),
    KB(GIFOptimiseTransparency, true),
    KB(GIFOptimiseSubWindow, true),
    KI(AVVideoProfile, 1),
    KIR(AVVideoBitsPerSecond, 800000, R::kClampUnsigned, 65536, 32000000),
    KIR(AVAACAverageBytesPerSecond, kAacAverageByteRates[0], R::kAacRate, 0, 0),
    KB(AVVideoIncludeBorder, false),
    KB(AVVideoApplyEncodeWidthOverride, false),
    KB(AVVideoApplyEncodeHeightOverride, false),
    KIR(AVVideoOverrideEncodeWidth, 1024, R::kClampUnsigned, 128, 4096),
    KIR(AVVideoOverrideEncodeHeight, 768, R::kClampUnsigned, 64, 2048),
    // Debugger and assembler.
    KB(DebuggerShowSymbols, true),
    KB(DebuggerShowSource, true),
    KB(DebuggerShowOpcodes, true),
    KB(DebuggerShowFullAddress, false),
    KB(DebuggerShowCallStack, true),
    KB(DebuggerUnderlineHyperlinks, true),
    KB(DebuggerUppercaseDisassembly, false),
    KB(DebuggerBlankLineAfterBranch, true),
    KB(DebuggerResolveInHex, true),
    KB(DebuggerUseRegex, false),
    KB(DebuggerAutoLoadSymbols, false),
    KB(DebuggerAutoLoadSource, false),
    KB(DebuggerAutoLoadROMSymbols, false),
    KB(DebuggerExposeSysVars, true),
    KB(DebuggerSaveBreakpoints, true),
    KB(DebuggerShowBreakpointHitMsg, true),
    KB(DebuggerPeekDisasm, true),
    KB(DebuggerUseAsmCache, true),
    KB(DebuggerTrackChangedMemory, true),
    KB(DebuggerAutoExpireTrackedMemory, false),
    KB(DebuggerUpdateMemoryWhileRunning, true),
    KB(DebuggerViewNativeCharset, false),
    KB(DebuggerShowSingleStepTimes, true),
    KI(DebuggerShowSingleStepTimesPosition, 1),
    KB(DebuggerShowAllDisplayWritesImmediately, false),
    KI(DebuggerAssemblerType, 0),
    KI(DebuggerProdMode, 0),
    KW(DebuggerLastPokeAddress, 16384),
    KS(DebuggerLastAssembly),
    KB(DebuggerAssemblyAutoIncrement, true),
    KS(LastSysVarSelected),
    KS(CalculatorInput),
    KB(AsmShowSuccessfulMessage, true),
    KB(AsmOnErrorRunProgram, false),
    KS(AsmOnErrorProgramPath),
    KS(AsmOnErrorProgramArgs),
    // Logging and the message window.
    KB(Log, true),
    KB(LogToDebugOutput, false),
    KB(LogToDatabase, false),
    KB(MsgWinShowTimestamps, false),
    KB(MsgWinShowHeaders, true),
    KB(MsgWinShowLuaBar, true),
    KI(AssemblerLogLevel, 0),
    KI(FloppyLogLevel, 0),
    KI(TapeLogLevel, 0),
    KI(AYLogLevel, 0),
    KI(EventLogLevel, 0),
    KI(HardwareLogLevel, 0),
    KI(DebuggerLogLevel, 0),
    KI(ZXInterface1LogLevel, 0),
    KI(GameControllerLogLevel, 0),
    KI(SnapshotProcessingLogLevel, 0),
    // Library, search, snippets, BASIC listings and the screen saver.
    KS(ArchiveFolder),
    KB(ArchiveRescanBeforeUse, true),
    KB(IncludeDefaultArchive, true),
    KB(IncludeCompressedFilesInArchive, false),
    KS(SrchFilter),
    KB(SrchNewestFirst, false),
    KS(SrchColumnWidths),
    ConfigKey{"AutorunSnippetNum", &Config::AutorunSnippetNum, uint64_t{0}, R::kClampUnsigned, 0, 10},
    ConfigKey{"LastSnippetViewed", &Config::LastSnippetViewed, uint64_t{0}, R::kClampUnsigned, 0, 9},
    ConfigKey{"gen.show_basic_lines_containing_code", &Config::gen_show_basic_lines_containing_code, true},
    ConfigKey{"gen.show_version_num", &Config::gen_show_version_num, false},
    ConfigKey{"gen.show_hidden_numbers", &Config::gen_show_hidden_numbers, false},
    ConfigKey{"gen.show_hidden_numbers_only_when_different",
              &Config::gen_show_hidden_numbers_only_when_different, false},
    ConfigKey{"gen.show_manifest_version", &Config::gen_show_manifest_version, false},
    ConfigKey{"gen.spool_at_max_speed", &Config::gen_spool_at_max_speed, false},
    KIR(PlaySelection, 0, R::kAccept, 0, 1),
    KIR(PlayMode, 1, R::kAccept, 0, 1),
    KI(PlayTime, 120),
    KI(HotKey, 112),
};

#undef KB
#undef KI
#undef KIR
#undef KW
#undef KS

}  // namespace

// The span refers to the static table itself, so it stays valid after the call and nothing has to
// be freed.
std::span<const ConfigKey> GetConfigKeys() { return kKeys; }

// Handles the integer settings, widened to 64 bits. The value is corrected in place, and a false
// result leaves it untouched. As the parameter is a non-const reference, a caller holding a
// narrower integer must first copy it into an int64_t.
bool ApplyKeyRange(const ConfigKey& key, int64_t& value) {
  // The bounds are kept as doubles so that one struct serves whole and fractional settings; the
  // integer entries use whole numbers, which survive the cast exactly.
  const auto lo = static_cast<int64_t>(key.min);
  const auto hi = static_cast<int64_t>(key.max);
  switch (key.range) {
    case ConfigKeyRange::kNone:
      return true;
    case ConfigKeyRange::kClamp:
      // A signed comparison, so a negative value goes to the lower end here, unlike in the
      // unsigned case below.
      value = std::clamp(value, lo, hi);
      return true;
    case ConfigKeyRange::kClampUnsigned: {
      // A negative stored value compares as a huge unsigned one and so lands
      // on the upper end. 32-bit fields compare as 32-bit unsigned values.
      uint64_t u = static_cast<uint64_t>(value);
      // Only the low 32 bits count for these fields. With DisplayBorder (0 to 100), -5 becomes
      // 4294967291 and ends at 100, while 4294967346 becomes 50 and is kept; without the mask the
      // latter would end at 100 too.
      if (std::holds_alternative<int32_t Config::*>(key.field)) u &= 0xFFFFFFFFu;
      if (u < static_cast<uint64_t>(lo)) u = static_cast<uint64_t>(lo);
      if (u > static_cast<uint64_t>(hi)) u = static_cast<uint64_t>(hi);
      value = static_cast<int64_t>(u);
      return true;
    }
    case ConfigKeyRange::kAccept:
      // Both ends are included and nothing is adjusted: for IF1Microdrives (0 to 8), 8 passes,
      // while 9 and -1 are refused.
      return value >= lo && value <= hi;
    case ConfigKeyRange::kAacRate:
      // The bounds play no part here. An unlisted rate falls back to the first one, not to the
      // nearest: 23999 becomes 12000, not 24000.
      if (!IsAacAverageByteRate(value)) value = kAacAverageByteRates[0];
      return true;
  }
  // Reached only if the range holds a number that matches no enumerator.
  return true;
}

// The counterpart for floating-point settings. Only kClamp has an effect, and the bounds are used
// without a cast, so fractions are kept: for DisplayScale (1.0 to 4.0), 0.5 becomes 1.0, 2.5 stays
// and 5.0 becomes 4.0. No value is refused; the bool matches the integer overload.
bool ApplyKeyRange(const ConfigKey& key, double& value) {
  if (key.range == ConfigKeyRange::kClamp) value = std::clamp(value, key.min, key.max);
  return true;
}

// Returns a copy, so later changes to the settings object don't affect it and it can serve as the
// remembered value in a StoredKey.
KeyValue KeyValueOf(const Config& settings, const ConfigKey& key) {
  // The lambda is instantiated for every pointer type in ConfigField, so KeyValue needs an
  // alternative for each field type. An exact match keeps the type: a uint16_t field yields a
  // uint16_t, not an int32_t. This matters when two results are compared, since variants holding
  // different alternatives are unequal even if the numbers agree.
  return std::visit([&](auto member) { return KeyValue(settings.*member); }, key.field);
}
