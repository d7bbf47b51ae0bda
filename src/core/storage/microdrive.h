#pragma once

// One ZX Microdrive unit of the Interface 1 and the cartridge it holds: the
// .mdr image (loading, saving, ejecting, new cartridges), the head moving over
// the endless tape loop while the motor runs, and the services that read a
// cartridge without the emulated Spectrum (catalogue, files, BASIC export and
// the integrity check).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/basic/basic_listing.h"
#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/machine/basic_program_listing.h"
#include "core/storage/mdr_sector.h"

class Interface1;
struct MachineSettings;

// The largest image: 256 sectors and 542 bytes more.
inline constexpr uint32_t kMaxMicrodriveImageBytes = 139550;

enum class CartridgeFormatter : int32_t {
  none = 0,
  quick = 1,                  // sectors formatted directly
  command = 2,                // FORMAT typed into the Spectrum, with ENTER
  command_without_enter = 3,  // FORMAT typed, left for the user to enter
};

struct NewCartridgeOptions {
  std::filesystem::path path;  // empty: not saved
  std::string cartname;        // empty: today's date
  CartridgeFormatter formatter = CartridgeFormatter::none;
  uint32_t sectors = 254;
  bool add_rw_marker = false;
  bool cat = false;
};

// The bytes of one file as read from the cartridge, and its header.
struct MicrodriveFileData {
  std::vector<uint8_t> data;  // without the 9-byte header
  uint64_t issues = 0;
  MicrodriveFileEntry header;  // filled from record 0
};

struct MicrodriveBASICFile {
  std::string filename;
  MicrodriveName raw_filename{};
  std::string programHeading;
  std::string variablesHeading;
  std::vector<BASICLine> programLines;
  std::vector<BASICVariable> variableLines;
};

struct MicrodriveBASICExport {
  std::string startLine;
  std::string endLine;
  std::string imagePath;
  std::vector<MicrodriveBASICFile> files;
};

// Logs the record numbers of a file, in ascending order.
void LogRecordNumbers(const std::map<uint8_t, size_t>& records);

class Microdrive {
 public:
  // An empty unit numbered `unit` (from 1) of the interface, which may be
  // null (then nothing is notified and nothing is typed).
  Microdrive(Interface1* owner, uint32_t unit);
  // Ejects, saving a modified writable cartridge back to its file.
  ~Microdrive();
  Microdrive(const Microdrive&) = delete;
  Microdrive& operator=(const Microdrive&) = delete;

  // ---- Cartridges -----------------------------------------------------------
  Status LoadCartridge(const std::shared_ptr<DataSource>& source, bool writeProtect);
  // Reads the source's image and checks its size, as LoadCartridge would;
  // no drive is touched.
  static Status ReadImage(const std::shared_ptr<DataSource>& source);
  // Ejects and loads; an image ReadImage refuses leaves the cartridge in.
  Status ReplaceCartridge(const std::shared_ptr<DataSource>& source, bool writeProtect);
  Status WriteImageFile(const std::filesystem::path& path);
  Status SaveCartridge();
  Status SaveCartridgeAs(const std::filesystem::path& path);
  void ResetDataSource();
  // Whether a cartridge was present. A modified writable cartridge is saved
  // first; a failed save is reported to the user.
  bool EjectCartridge();
  Status NewCartridge(const NewCartridgeOptions& options);
  void FormatSectors(const std::string& volumeName);
  bool IsWriteProtected() const { return m_writeProtected || (m_hasWriteProtectByte && m_writeProtectByte) || m_locked; }
  // A cartridge is in and the motor runs.
  bool IsRunning() const { return m_motorOn && m_cartridgePresent; }

  // ---- Tape loop --------------------------------------------------------------
  // Brings the head to a block boundary; with a time, a tape left alone for
  // more than 60000 T-states has moved on by one sector.
  void AdvanceTape(std::optional<uint64_t> tstate);
  void WriteByte(uint8_t value);
  // The byte under the head; the head sticks on the last byte of a block.
  uint8_t ReadDataByte();
  // One status read's step of the GAP and SYNC countdowns: true while they
  // read active.
  bool StepStatusCountdown();
  // Both countdowns to 15 (a new or loaded cartridge, motor start).
  void ResetStatusCountdown() { m_statusCountdownA = m_statusCountdownB = 15; }

  // ---- Reading the cartridge ---------------------------------------------------
  std::string GetVolumeName() const;
  void Catalogue(std::vector<MicrodriveFileEntry>& out) const;
  bool SelectFile(const MicrodriveName& name);
  Status ReadFile(const MicrodriveFileEntry& key, MicrodriveFileData& out, bool checking) const;
  void ExportBASICText(MicrodriveBASICExport& out, std::optional<bool> option = std::nullopt) const;
  // The same programs as a listing of the kind tapes and memory give.
  BasicProgramListing ListBASICPrograms(std::optional<bool> option = std::nullopt) const;

  // ---- Checking --------------------------------------------------------------
  // Logs what is wrong with the cartridge; the number of issues.
  uint64_t CheckCartridge() const;
  void CheckSectors(uint64_t& issues) const;
  void CheckVolumeNames(uint64_t& issues) const;
  void CheckChecksums(uint64_t& issues) const;
  void CheckFiles(uint64_t& issues) const;

  // ---- State -----------------------------------------------------------------
  Interface1* m_interface;
  std::shared_ptr<DataSource> m_source;
  uint32_t m_unit;
  std::vector<MDRSector> m_sectors;
  bool m_cartridgePresent = false;
  bool m_modified = false;
  bool m_writeProtected = false;
  bool m_locked = false;
  bool m_hasWriteProtectByte = false;
  bool m_writeProtectByte = false;
  bool m_motorOn = false;
  MicrodriveFileEntry m_selectedFile;

  uint32_t m_sector = 0;
  uint32_t m_cursor = 0;
  uint32_t m_blockSize = 0;
  uint32_t m_blockBytesTransferred = 0;
  bool m_awaitingPreamble = false;
  std::array<uint8_t, 12> m_preamble{};  // ring of the last written bytes
  uint32_t m_preambleCount = 0;
  uint32_t m_preambleNext = 0;  // where the next byte goes
  uint64_t m_lastAdvanceTState = 0;
  int32_t m_statusCountdownA = 0;
  int32_t m_statusCountdownB = 0;

 private:
  // The settings of the Interface 1's machine; the program's defaults
  // without an Interface 1.
  const MachineSettings& Settings() const;
  // Whether the Interface 1's ZXInterface1LogLevel setting is at least
  // `level` (never without an Interface 1).
  bool LogOn(int32_t level) const;
  void NotifyChanged();
  void NextSector();
  bool PreambleSeen() const;
};
