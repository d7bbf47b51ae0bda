#pragma once

// The settings object of a program. Every user setting is a plain public field
// that code reads and writes directly; ConfigSerialiser moves the object to
// and from the database. Each list-shaped setting carries a modified flag that
// its table writer uses to decide what to rewrite.

#include "core/database/settings_lists.h"
#include "core/foundations/enums.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Trevix3;

// Which program owns the process; selects the settings table.
namespace edition {
inline constexpr int32_t kWindowed = 0;
inline constexpr int32_t kConsole = 1;
inline constexpr int32_t kScreenSaver = 2;
}  // namespace edition

inline constexpr std::size_t kRomSlotCount = kROMTypeCount;  // one per ROM type
inline constexpr std::size_t kToolWindowCount = 16;
inline constexpr std::size_t kSnippetCount = 10;

// The AAC average byte rates (bytes a second) a video recording may use; the
// first is the default.
inline constexpr std::array<int32_t, 4> kAacAverageByteRates{12000, 16000, 20000, 24000};
// Whether `rate` is one of them.
constexpr bool IsAacAverageByteRate(int64_t rate) {
  for (int32_t allowed : kAacAverageByteRates) {
    if (rate == allowed) return true;
  }
  return false;
}

struct WindowPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t state = 1;  // 1 normal, 2 maximised
  bool stored = false;    // a placement was read or recorded
  bool modified = false;  // to be written

  void Reset() { *this = WindowPlacement{}; }
};

struct RomSlotSettings {
  bool use_custom_rom = false;
  std::filesystem::path custom_rom_file;
  bool use_symbol_file = false;
  int32_t symbol_file_type = 0;  // 0: detect automatically
  std::filesystem::path symbol_file;
  bool use_listing_file = false;
  std::filesystem::path listing_file;
  bool modified = false;

  void Reset() { *this = RomSlotSettings{}; }
};

struct SnapshotCustomisation {
  std::string uuid;  // SHA-1 of the file, 40 lower-case hex digits
  std::string display_name;
  Model model = Model::none;
  PeripheralSet peripherals = 0;  // bit n: peripheral id n
  std::string profile;      // controller profile name
  bool ambiguous_model = false;

  bool operator==(const SnapshotCustomisation& other) const = default;
};

struct MemoryTabSettings {
  std::string expression;
  std::string find_data;
  std::string replace_data;
  std::string count;
  std::string tab_name;  // empty: the default title
  uint16_t address = 0;
  uint8_t follow = 0;
  uint8_t modified = 0;
  // The find dialog opened next over this tab searches at once; never stored.
  bool search_at_once = false;
};

// The debugger memory window's saved tabs by tab number (1 and above). The
// list-wide flag records removals, which no remaining entry can carry.
struct MemoryTabList {
  std::map<int32_t, MemoryTabSettings> tabs;
  bool modified = false;

  // Stores a tab's state and marks it for writing.
  void Set(int32_t tab, MemoryTabSettings settings);
  // The tab's entry; a missing one is created with the defaults and marked
  // for writing.
  MemoryTabSettings& Entry(int32_t tab);
  // Forgets a tab; the removal is written with the next settings write.
  void Remove(int32_t tab);
  void Clear();
  bool AnyModified() const;
};

struct Snippet {
  std::string name;
  std::string code;  // Lua source
};

struct SnippetTable {
  std::set<int32_t> menus_built;
  std::array<Snippet, kSnippetCount> slots;  // slot n is slots[n - 1]
  bool modified = false;

  Snippet& Slot(int n) { return slots[static_cast<std::size_t>(n - 1)]; }
  const Snippet& Slot(int n) const { return slots[static_cast<std::size_t>(n - 1)]; }
  // True only the first time after the snippets were replaced, so that the
  // main window rebuilds its snippet menu once per change.
  bool MarkMenuBuilt();
};

struct WatchList {
  std::vector<std::string> expressions;
  bool modified = false;
};

// The value of one keyed setting, of the type of its field.
using KeyValue = std::variant<bool, int32_t, uint16_t, uint64_t, double, std::string,
                              std::filesystem::path>;

// What the settings table held for one key when the settings were last read
// or written. Other programs share the table, so a full write stores only
// the keys this program changed since then: a value another program stored
// meanwhile is not put back to the one this program read.
struct StoredKey {
  enum class State {
    kAbsent,    // no row (or the table could not be read): added when missing
    kStored,    // the row held `value`
    kUnusable,  // the row held a value the reader could not take as it was
  };
  KeyValue value;  // the field's value after the read (or the write)
  State state = State::kAbsent;
};

class Config {
 public:
  static Config& Get();
  // A settings object as the program starts with one, before anything is
  // read: the defaults of every setting. Never changed.
  static const Config& Defaults();

  Config();
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  void SetDefaults();
  // Only the keyed settings (step 1 of SetDefaults).
  void SetKeyDefaults();
  static void SetDefaultSnippets(SnippetTable& table);
  // The built-in customisations, flagged as modified.
  void SetDefaultCustomisations();

  void MarkMessageShown(uint32_t id);
  void SetModelPeripherals(const std::map<Model, PeripheralSet>& choice);
  void SetModelPeripheral(Model model, PeripheralSet set);
  // Adds a customisation, or replaces the one with the same uuid when any
  // value differs; sets the modified flag when something changed.
  void SetSnapshotCustomisation(const SnapshotCustomisation& c);

  int32_t edition = edition::kWindowed;

  // General, display and machine behaviour.
  int32_t EmulationSpeedPercent;
  int32_t StartupModel;
  int32_t LastModel;
  bool PauseWhenMinimised;
  double DisplayScale;
  double CustomDisplayScale;
  bool UsingCustomDisplayScale;
  int32_t DisplayBorder;
  int32_t DisplayRenderer;
  bool VerticalSync;
  int32_t UITheme;
  bool AutomaticLoadState;
  bool AutomaticSaveState;
  bool ReopenToolsOnStartup;
  int32_t WindowsOpenAtShutdown;
  uint64_t LastOptionsPage;
  bool ShowLogOnStartup;
  bool FirstTimeGUIRun;
  bool ImportedFromVL1;
  int32_t ShiftKeys;
  bool ShowInformationBarMessages;
  int32_t InformationBarMessageDuration;
  bool VerboseInformation;
  bool ShowMachineStateOnLoad;
  bool ViewExecutionTimes;
  bool Issue2;
  bool LateTimings;
  bool SubstitutePentagon128K;
  bool GenuineKempstonJoystickInterface;
  bool AllowControllerOverrides;
  bool UseAuxSnapshotFiles;
  bool TakeSnapshotScreenshots;
  bool SaveSnapshotPreview;
  bool LoadSnapshotPreview;
  bool PreviewShowBASIC;
  bool PreviewShowUserVars;
  bool PreviewAssembly;

  // Sound.
  bool Muted;
  bool EmulateBeeper;
  bool EmulateAY;
  bool HearSpeech;
  bool HearSamples;
  bool FilteredBeeper;
  int32_t BeeperVolume;
  int32_t AYVolume;
  int32_t TapeVolume;
  int32_t SpeechVolume;
  int32_t SamplesVolume;
  bool LogSpeech;

  // Tapes.
  bool TapeAutoLoad;
  bool TapeFlashLoad;
  bool TapeEdgeDetection;
  int32_t TapeLoadModel;
  bool TapeAutoStopStart;
  bool TapeUnthrottledLoad;
  bool TapeHearNoises;
  bool TapeAutoShowBrowser;
  bool TapeBrowserShowData;
  bool TapeBrowserShowMoreInfo;

  // Microdrives, floppy disks, ZX Printer and Multiface.
  int32_t IF1Microdrives;
  int32_t MicrodriveCartridgeLoadModel;
  bool ShowMicrodriveWhenPresent;
  bool ShowMicrodriveWhenAccessed;
  bool ShowMicrodriveMapToo;
  bool FloppyAutoBoot;
  bool EnablePlus3DriveB;
  bool ShowFloppyWhenPresent;
  bool ShowFloppyWhenAccessed;
  bool ShowFloppyDiskMap;
  bool ShowFloppyDiskMapScaled;
  bool ShowFloppyDiskMapSectorAccess;
  int32_t FloppyDiskMapSectorAccessColdTime;
  bool ShowZXPrinterWhenPresent;
  bool ShowZXPrinterWhenAccessed;
  int32_t ZXPrinterExportLines;
  bool ZXPrinterSaveRollInSZX;
  bool Multiface128For48kSpectrum;
  bool Multiface1Visible;

  // ZX80, ZX81 and Jupiter Ace.
  uint16_t ZX80RAMSize;
  uint16_t ZX81RAMSize;
  uint16_t JupiterRAMSize;
  bool ZX80UseZX81ROM;
  bool ZX80ShowBASICErrors;
  bool ZX81ShowBASICErrors;
  bool JupiterShowSystemErrors;

  // Snapshots, recordings, GIF and video.
  bool CompressZ80Snapshot;
  bool CompressSZXSnapshot;
  bool EmbedSZXTapeImages;
  bool CompressRZXPlaybackData;
  bool RZXAutoRollbacks;
  int32_t RZXAutoRollbackMinutes;
  bool RZXLastFrameOptimisation;
  bool RZXRebuildSnapshotsOnImport;
  int32_t GIFTargetFPS;
  bool GIFIncludeBorder;
  bool GIFOptimiseTransparency;
  bool GIFOptimiseSubWindow;
  int32_t AVVideoProfile;
  int32_t AVVideoBitsPerSecond;
  int32_t AVAACAverageBytesPerSecond;
  bool AVVideoIncludeBorder;
  bool AVVideoApplyEncodeWidthOverride;
  bool AVVideoApplyEncodeHeightOverride;
  int32_t AVVideoOverrideEncodeWidth;
  int32_t AVVideoOverrideEncodeHeight;

  // Debugger and assembler.
  bool DebuggerShowSymbols;
  bool DebuggerShowSource;
  bool DebuggerShowOpcodes;
  bool DebuggerShowFullAddress;
  bool DebuggerShowCallStack;
  bool DebuggerUnderlineHyperlinks;
  bool DebuggerUppercaseDisassembly;
  bool DebuggerBlankLineAfterBranch;
  bool DebuggerResolveInHex;
  bool DebuggerUseRegex;
  bool DebuggerAutoLoadSymbols;
  bool DebuggerAutoLoadSource;
  bool DebuggerAutoLoadROMSymbols;
  bool DebuggerExposeSysVars;
  bool DebuggerSaveBreakpoints;
  bool DebuggerShowBreakpointHitMsg;
  bool DebuggerPeekDisasm;
  bool DebuggerUseAsmCache;
  bool DebuggerTrackChangedMemory;
  bool DebuggerAutoExpireTrackedMemory;
  bool DebuggerUpdateMemoryWhileRunning;
  bool DebuggerViewNativeCharset;
  bool DebuggerShowSingleStepTimes;
  int32_t DebuggerShowSingleStepTimesPosition;
  bool DebuggerShowAllDisplayWritesImmediately;
  int32_t DebuggerAssemblerType;
  int32_t DebuggerProdMode;
  uint16_t DebuggerLastPokeAddress;
  std::string DebuggerLastAssembly;
  bool DebuggerAssemblyAutoIncrement;
  std::string LastSysVarSelected;
  std::string CalculatorInput;
  bool AsmShowSuccessfulMessage;
  bool AsmOnErrorRunProgram;
  std::filesystem::path AsmOnErrorProgramPath;
  std::string AsmOnErrorProgramArgs;

  // Logging and the message window.
  bool Log;
  bool LogToDebugOutput;
  bool LogToDatabase;
  bool MsgWinShowTimestamps;
  bool MsgWinShowHeaders;
  bool MsgWinShowLuaBar;
  int32_t AssemblerLogLevel;
  int32_t FloppyLogLevel;
  int32_t TapeLogLevel;
  int32_t AYLogLevel;
  int32_t EventLogLevel;
  int32_t HardwareLogLevel;
  int32_t DebuggerLogLevel;
  int32_t ZXInterface1LogLevel;
  int32_t GameControllerLogLevel;
  int32_t SnapshotProcessingLogLevel;

  // Library, search, snippets, BASIC listings and the screen saver.
  std::filesystem::path ArchiveFolder;
  bool ArchiveRescanBeforeUse;
  bool IncludeDefaultArchive;
  bool IncludeCompressedFilesInArchive;
  std::string SrchFilter;
  bool SrchNewestFirst;
  // The widths the user gave the search window's five columns by dragging
  // their edges, "w0,w1,w2,w3,w4"; 0 (or a missing one) fits the column.
  std::string SrchColumnWidths;
  uint64_t AutorunSnippetNum;
  uint64_t LastSnippetViewed;
  bool gen_show_basic_lines_containing_code;
  bool gen_show_version_num;
  bool gen_show_hidden_numbers;
  bool gen_show_hidden_numbers_only_when_different;
  bool gen_show_manifest_version;
  bool gen_spool_at_max_speed;
  int32_t PlaySelection;
  int32_t PlayMode;
  int32_t PlayTime;
  int32_t HotKey;

  // The list-shaped settings.
  RecentList recent_snapshots;
  RecentList recent_scripts;
  RecentList recent_microdrives;
  RecentList recent_pokes;
  RecentList recent_printer_rolls;
  RecentList recent_disks;
  RecentList recent_tapes;
  RecentList recent_sources;
  RecentList recent_library_folders;
  RecentList recent_screenshots;

  HistoryList history_goto_address{100};
  HistoryList history_keys_zx80{20};
  HistoryList history_keys_zx81{20};
  HistoryList history_keys_48k{20};
  HistoryList history_keys_128k{20};
  HistoryList history_keys_ace{20};
  HistoryList history_script_bar{20};

  // The recent list or history stored under a rec_type; null for any other
  // number.
  RecentList* RecentListOfType(int32_t rec_type);
  HistoryList* HistoryOfType(int32_t rec_type);

  std::map<Model, PeripheralSet> model_peripherals;
  bool model_peripherals_modified = false;

  std::array<WindowPlacement, kToolWindowCount> windows;

  std::set<uint32_t> messages_shown;
  bool messages_shown_modified = false;

  MemoryTabList memory_tabs;

  std::array<RomSlotSettings, kRomSlotCount> rom_slots;

  std::vector<SnapshotCustomisation> snapshot_customisations;
  bool snapshot_customisations_modified = false;

  SnippetTable snippets;
  WatchList watches;

  // One entry per key of the key table, in its order; empty until the
  // settings were first read (a full write then stores every key).
  std::vector<StoredKey> stored_keys;

  Trevix3* database = nullptr;  // not owned
};

namespace utils {
// True when both texts have the same length and every pair of characters is
// equal after the locale's case mapping (used to match names given by
// scripts).
bool EqualsNoCase(const std::string& a, std::string_view b);
}  // namespace utils

// The uuids of the two built-in customisations.
extern const char* const kJunglefeverRzxSha1;
extern const char* const kChuckieRzxSha1;
