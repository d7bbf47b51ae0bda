/*
 * Holds a cartridge as a list of sectors and moves a head, made of a sector index and a byte
 * offset, around them as an endless loop. Loading cuts an image into sectors and saving joins them
 * again; replacing, creating and destroying go through EjectCartridge, which saves changes before
 * the sectors are dropped. On the tape side, AdvanceTape must first bring the head to a block
 * boundary and start the wait for a preamble; WriteByte then consumes the preamble before it
 * stores anything. Writing and reading share the same head position.
 */
#include "core/storage/microdrive.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "core/basic/spectrum_texts.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "core/storage/interface1.h"

using namespace mdr;

namespace {

// The limit handed to the loader, 32 MiB, is far above a real image; the exact size is checked
// after loading against kMaxMicrodriveImageBytes.
constexpr uint64_t kImageLoadLimit = 0x2000000;
// The two blocks fill a sector exactly: the header takes offsets 0 to 14 and the record 15 to 542,
// and 15 + 528 = 543.
constexpr uint32_t kHeaderBlockBytes = 15;
constexpr uint32_t kRecordBlockBytes = 528;
constexpr uint32_t kLastHeaderByte = 14;
constexpr uint32_t kLastRecordByte = 542;
// A tape left alone this long has moved on by one sector.
constexpr uint64_t kSectorPassTStates = 60000;

constexpr int32_t kMdrLogNormal = 2;
constexpr int32_t kMdrLogVerbose = 3;
constexpr int32_t kMdrLogDiagnostic = 4;

void LogMicrodrive(int32_t severity, const std::string& text) { VelvyLog::Get().Log(severity, "[MDRV] " + text); }

// With a four-digit year the padded month and day give ten characters, which just fills the ten
// bytes of a cartridge name.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

const MachineSettings& Microdrive::Settings() const {
  if (m_interface != nullptr) return m_interface->GetMachine().GetSettings();
  // Static because a reference is returned, which must stay valid after the call.
  static const MachineSettings defaults;  // never changed
  return defaults;
}

bool Microdrive::LogOn(int32_t level) const { return Settings().ZXInterface1LogLevel >= level; }

Microdrive::Microdrive(Interface1* owner, uint32_t unit) : m_interface(owner), m_unit(unit) {
  ResetDataSource();
  // No cartridge is present after the reset, so this takes the early way out: nothing is saved and
  // no observer is told.
  EjectCartridge();
}

Microdrive::~Microdrive() { EjectCartridge(); }

void Microdrive::NotifyChanged() {
  if (m_interface == nullptr) return;
  m_interface->GetMachine().GetContext().NotifyObservers(ToCode(ObserverEvent::MicrodriveChanged),
                                                         static_cast<int32_t>(m_unit));
}

// ---- Cartridges ---------------------------------------------------------------

Status Microdrive::LoadCartridge(const std::shared_ptr<DataSource>& source, bool writeProtect) {
  // Drops the current cartridge without saving it, so a caller that wants its changes kept must
  // eject first, as ReplaceCartridge does. The reset also clears the write protection, so the new
  // value has to be set after it.
  ResetDataSource();
  m_writeProtected = writeProtect;
  if (!source) return Status::bad_param;
  m_source = source;

  source->SetWantedExtensions({".mdr"});
  const Status loaded = source->LoadInto(source->GetData(), kImageLoadLimit);
  if (loaded != Status::ok) return loaded;
  // SaveCartridge cannot write into an archive, so the cartridge is protected and no changes can
  // build up that would be lost on ejecting.
  if (source->GetKind() == DataSourceKind::ArchiveMember) m_writeProtected = true;

  const std::vector<uint8_t>& image = source->GetData();
  const size_t length = image.size();
  if (length < kSectorBytes || length > kMaxMicrodriveImageBytes) return Status::malformed;
  // One byte over is the read-only flag: 254 sectors take 137922 bytes, and an image of 137923
  // leaves 1. A longer remainder is logged but the image is still accepted.
  const size_t extra = length % kSectorBytes;
  if (extra > 1) {
    LogMicrodrive(1, fmt::format("The Microdrive cartridge image has an unexpected {} bytes on the end.", extra));
  }
  const size_t count = length / kSectorBytes;
  LogMicrodrive(0, fmt::format("The cartridge {} contains {} sectors", source->GetDisplayPath(), count));

  m_sectors.resize(count);
  for (size_t i = 0; i < count; ++i) {
    MDRSector& sector = m_sectors[i];
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(i * kSectorBytes), kSectorBytes,
                sector.bytes.begin());
    // An image does not record which blocks are formatted, so every sector it holds is taken to
    // have both.
    sector.hdformatted = sector.recformatted = true;
    sector.selected = false;
  }
  if (extra > 0) {
    const uint8_t flag = image[count * kSectorBytes];
    // Any value but 0 means read-only. WriteImageFile writes the flag back as 1 or 0, not as the
    // byte found here.
    m_writeProtectByte = flag != 0;
    m_hasWriteProtectByte = true;
    LogMicrodrive(0, fmt::format("  It also contains a trailing read-only flag byte, with value ${:02X}: {}", flag,
                       m_writeProtectByte ? "read-only" : "read/write"));
  }
  // Comes after the flag byte has been read because IsWriteProtected takes that flag into account.
  if (!IsWriteProtected() && source->IsReadOnly()) m_writeProtected = true;

  m_cartridgePresent = true;
  ResetStatusCountdown();
  // ResetDataSource leaves the head where it was, which could be past the end of a shorter
  // cartridge, so it is put back to the start here.
  m_sector = m_cursor = 0;
  NotifyChanged();
  return Status::ok;
}

Status Microdrive::ReadImage(const std::shared_ptr<DataSource>& source) {
  if (!source) return Status::bad_param;
  source->SetWantedExtensions({".mdr"});
  const Status loaded = source->LoadInto(source->GetData(), kImageLoadLimit);
  if (loaded != Status::ok) return loaded;
  const size_t length = source->GetData().size();
  if (length < kSectorBytes || length > kMaxMicrodriveImageBytes) return Status::malformed;
  return Status::ok;
}

Status Microdrive::ReplaceCartridge(const std::shared_ptr<DataSource>& source, bool writeProtect) {
  // The image is tried before the old cartridge goes. LoadCartridge loads it again and can still
  // fail, in which case the unit is left empty.
  if (const Status read = ReadImage(source); read != Status::ok) return read;
  EjectCartridge();
  const Status status = LoadCartridge(source, writeProtect);
  if (status != Status::ok) EjectCartridge();
  return status;
}

Status Microdrive::WriteImageFile(const std::filesystem::path& path) {
  if (m_sectors.empty()) return Status::unsupported;
  std::vector<uint8_t> image;
  image.reserve(m_sectors.size() * kSectorBytes + 1);
  for (const MDRSector& sector : m_sectors) image.insert(image.end(), sector.bytes.begin(), sector.bytes.end());
  if (m_hasWriteProtectByte) image.push_back(m_writeProtectByte ? 1 : 0);
  // The whole file is replaced only once the new one is complete, so a failed
  // write keeps the old image.
  const Status written = utils::WriteFileBytes(path, image, utils::ReplacementKind{"cartridge image"});
  if (written != Status::ok) return written;
  // Cleared only after a successful write, so that after a failed save EjectCartridge still tries
  // to keep the changes.
  m_modified = false;
  return Status::ok;
}

Status Microdrive::SaveCartridge() {
  // EjectCartridge relies on this status to tell a cartridge that never had a file from a save
  // that failed.
  if (!m_source || m_source->GetPath().empty()) return Status::no_media;
  if (m_source->GetKind() == DataSourceKind::ArchiveMember) return Status::unsupported;
  const Status status = WriteImageFile(m_source->GetPath());
  if (status == Status::ok) NotifyChanged();
  return status;
}

Status Microdrive::SaveCartridgeAs(const std::filesystem::path& path) {
  // The image is written before the source is replaced, so on failure the cartridge stays tied to
  // its old file.
  const Status status = WriteImageFile(path);
  if (status != Status::ok) return status;
  m_source = std::make_shared<DataSource>();
  m_source->SetPath(path);
  // The protection came from the old source and does not apply to the file just written. The
  // image's own flag byte and m_locked still count in IsWriteProtected.
  m_writeProtected = false;
  NotifyChanged();
  return Status::ok;
}

void Microdrive::ResetDataSource() {
  // A fresh source rather than a null pointer, so that code reaching through m_source still has an
  // object. The motor and the head position are left alone.
  m_source = std::make_shared<DataSource>();
  m_sectors.clear();
  m_hasWriteProtectByte = false;
  m_writeProtected = false;
  m_locked = false;
  m_cartridgePresent = false;
  m_modified = false;
}

bool Microdrive::EjectCartridge() {
  if (!m_cartridgePresent) {
    ResetDataSource();
    return false;
  }
  // Saving needs both the sectors and the source, so it comes before the reset. The cartridge
  // leaves the unit even when the save fails.
  if (!IsWriteProtected() && m_modified) {
    const Status saved = SaveCartridge();
    // A new cartridge never given a file has nowhere to go and is dropped;
    // any other failure loses the user's changes, so say so.
    if (saved != Status::ok && saved != Status::no_media) {
      const std::string text =
          fmt::format("The changes to the cartridge in Microdrive unit #{} could not be saved to {}: {}",
                      m_unit, m_source->GetDisplayPath(), StatusToString(saved));
      LogMicrodrive(2, text);
      if (m_interface != nullptr) {
        m_interface->GetMachine().GetContext().AddMessageForUser(text, MessageStyle::error, 0);
      }
    }
  }
  ResetDataSource();
  NotifyChanged();
  return true;
}

Status Microdrive::NewCartridge(const NewCartridgeOptions& options) {
  if (m_interface != nullptr && m_interface->AnyMotorOn()) return Status::device_busy;
  // A refused request leaves the old cartridge where it is.
  if (options.sectors < 128 || options.sectors > 254) {
    LogMicrodrive(2, fmt::format("Invalid number of sectors requested for new Microdrive cartridge: {}",
                       options.sectors));
    return Status::bad_param;
  }
  // Besides saving the old cartridge, this clears the protection and the flag byte, so the new one
  // starts writable and without a marker unless one is asked for.
  EjectCartridge();

  const std::string name = options.cartname.empty() ? TodayText() : options.cartname;
  MDRSector blank;
  // Until it is formatted, such a sector looks in use but fails its header checks: fourteen 0xFF
  // bytes sum to 0 modulo 255, while the stored checksum is 0xFF.
  blank.bytes.fill(0xFF);
  blank.hdformatted = blank.recformatted = blank.selected = true;
  m_sectors.assign(options.sectors, blank);
  if (options.add_rw_marker) {
    m_hasWriteProtectByte = true;
    m_writeProtectByte = false;
  }
  m_cartridgePresent = true;
  // A new cartridge counts as changed, so its contents are not silently taken as saved; a
  // successful SaveCartridgeAs below clears the mark again.
  m_modified = true;

  std::vector<std::string> lines;
  switch (options.formatter) {
    case CartridgeFormatter::quick: FormatSectors(name); break;
    case CartridgeFormatter::command:
    case CartridgeFormatter::command_without_enter:
      // For unit 1 and the name DEMO the typed line is FORMAT "m";1;"DEMO".
      lines.push_back(fmt::format("FORMAT \"m\";{};\"{}\"", m_unit, name));
      break;
    case CartridgeFormatter::none: break;
  }
  // CAT is added only when the formatting is done or will be entered without the user. With
  // command_without_enter the FORMAT line is still waiting for the ENTER key.
  if ((options.formatter == CartridgeFormatter::quick || options.formatter == CartridgeFormatter::command) &&
      options.cat) {
    lines.push_back(fmt::format("CAT {}", m_unit));
  }
  if (m_interface != nullptr) {
    Machine& machine = m_interface->GetMachine();
    // This formatter has always added its FORMAT line above, so the list is not empty here.
    if (options.formatter == CartridgeFormatter::command_without_enter) {
      (void)machine.Spooler().QueueKeyboardAssist(lines.front(), false);
    } else if (!lines.empty()) {
      machine.Spooler().StopKeyboardAssist();
      machine.Spooler().SetSpoolLines(std::move(lines));
      (void)machine.Spooler().StartSpooling(true);
    }
  }

  if (!options.path.empty()) {
    const Status saved = SaveCartridgeAs(options.path);
    if (saved != Status::ok) return saved;
  } else {
    // SaveCartridgeAs notifies the observers itself, so only the case without a path needs it
    // here.
    NotifyChanged();
  }
  ResetStatusCountdown();
  m_sector = m_cursor = 0;
  return Status::ok;
}

// Erases whatever the sectors held. The zeroed record flag and length mark each record as unused,
// so no file remains in the catalogue.
void Microdrive::FormatSectors(const std::string& volumeName) {
  char name[kNameBytes];
  TextToZXFileName(name, volumeName);
  const uint32_t count = static_cast<uint32_t>(m_sectors.size());
  for (uint32_t i = 0; i < count; ++i) {
    MDRSector& sector = m_sectors[i];
    sector.bytes.fill(0);
    sector.bytes[kHdFlag] = 1;
    // Sectors are numbered downwards along the tape: of 254 sectors the first gets 254 and the
    // last gets 1.
    sector.bytes[kHdNum] = static_cast<uint8_t>(count - i);
    std::copy_n(name, kNameBytes, sector.bytes.begin() + kHdName);
    // The checksum covers the flag, number and name, so it is computed after they are set. The
    // data checksum needs no step of its own, as 512 zero bytes sum to the 0 already stored.
    sector.bytes[kHdChk] = sector.HeaderChecksum();
    sector.bytes[kDesChk] = sector.RecordHeaderChecksum();
    sector.hdformatted = sector.recformatted = true;
    sector.selected = false;
  }
  m_modified = true;
}

// ---- Tape loop -------------------------------------------------------------------

void Microdrive::NextSector() {
  ++m_sector;
  // The tape is a loop, so after sector 253 of 254 comes sector 0. With no sectors at all the
  // index also returns to 0.
  if (m_sector >= m_sectors.size()) m_sector = 0;
  m_cursor = 0;
}

void Microdrive::AdvanceTape(std::optional<uint64_t> tstate) {
  // Offsets 0 and 15 are already block starts and stay. A head inside the header, such as at 7,
  // goes on to 15; one inside the record goes to the start of the next sector.
  if (m_cursor >= 1 && m_cursor < kHeaderBlockBytes) {
    m_cursor = kHeaderBlockBytes;
  } else if (m_cursor > kHeaderBlockBytes) {
    NextSector();
  }
  m_blockSize = m_cursor < kHeaderBlockBytes ? kHeaderBlockBytes : kRecordBlockBytes;
  m_blockBytesTransferred = 0;
  // Each block needs a preamble of its own. The ring's old bytes need no clearing, because with
  // the count at 0 PreambleSeen waits for twelve new ones.
  m_awaitingPreamble = true;
  m_preambleCount = 0;
  m_preambleNext = 0;
  if (tstate) {
    const uint64_t delta = *tstate - m_lastAdvanceTState;
    if (LogOn(kMdrLogDiagnostic)) LogMicrodrive(0, fmt::format("Reset GAP and Sync. Delta {}", delta));
    // A gap of 60000 T-states leaves the head here and 60001 moves it on, by a single sector
    // however long the gap was.
    if (delta > kSectorPassTStates) NextSector();
    m_lastAdvanceTState = *tstate;
  }
}

// Once the ring is full, the slot for the next byte is also the one holding the oldest, so the
// comparison starts there and wraps around.
bool Microdrive::PreambleSeen() const {
  if (m_preambleCount < m_preamble.size()) return false;
  // Oldest first: ten 0x00, then two 0xFF.
  for (uint32_t i = 0; i < m_preamble.size(); ++i) {
    const uint8_t b = m_preamble[(m_preambleNext + i) % m_preamble.size()];
    if (b != (i < 10 ? 0x00 : 0xFF)) return false;
  }
  return true;
}

void Microdrive::WriteByte(uint8_t value) {
  if (IsWriteProtected() || m_sectors.empty()) return;
  // The index can be left over from a longer cartridge, so it is brought into range before it is
  // used.
  if (m_sector >= m_sectors.size()) m_sector = 0;
  MDRSector& sector = m_sectors[m_sector];
  if (m_awaitingPreamble) {
    if (LogOn(kMdrLogDiagnostic)) {
      LogMicrodrive(0, fmt::format("Received preamble byte of ${:02X}, written for sector #{}, cursor: {}", value,
                         m_sector, m_cursor));
    }
    // The ring slides over the incoming bytes, so extra bytes before the pattern do no harm: only
    // the last twelve have to match.
    m_preamble[m_preambleNext] = value;
    m_preambleNext = (m_preambleNext + 1) % m_preamble.size();
    if (m_preambleCount < m_preamble.size()) ++m_preambleCount;
    if (PreambleSeen()) {
      m_blockBytesTransferred = 0;
      // The second 0xFF ends the wait, and the byte after it is the first one stored. The preamble
      // itself never reaches the sector.
      m_awaitingPreamble = false;
      if (m_cursor == 0) {
        sector.hdformatted = true;
        if (LogOn(kMdrLogVerbose)) LogMicrodrive(0, "Preamble seen for sector header. Setting as formatted.");
      } else if (m_cursor == kHeaderBlockBytes) {
        sector.recformatted = true;
        if (LogOn(kMdrLogVerbose)) LogMicrodrive(0, "Preamble seen for record header. Setting as formatted.");
      }
    }
    return;
  }
  // After a record's last byte the head is at the next sector, but the count still stands at 528.
  // Further bytes are therefore dropped here until AdvanceTape starts a new block, instead of
  // running into that sector.
  if (m_blockBytesTransferred >= m_blockSize) {
    if (LogOn(kMdrLogVerbose)) {
      LogMicrodrive(0, fmt::format("Discarding Microdrive write byte ${:02X} at MDRSector offset {}, "
                         "m_blockBytesTransferred: {}, m_blockSize: {}",
                         value, m_cursor, m_blockBytesTransferred, m_blockSize));
    }
    return;
  }
  if (LogOn(kMdrLogDiagnostic)) {
    LogMicrodrive(0, fmt::format("Writing byte of ${:02X} at sector #{}, cursor: {} (m_blockBytesTransferred = {})",
                       value, m_sector, m_cursor, m_blockBytesTransferred));
  }
  // The offset is kept because m_cursor moves on before the end-of-block tests below.
  const uint32_t stored = m_cursor;
  sector.bytes[stored] = value;
  m_modified = true;
  // Logged after the byte is stored, so the text for a header or record header already includes
  // its checksum.
  if (LogOn(kMdrLogNormal)) {
    if (stored == kLastHeaderByte) {
      LogMicrodrive(0, fmt::format("Written sector #{} header: {}", m_sector, sector.HeaderToText()));
    } else if (stored == kDesChk) {
      LogMicrodrive(0, "Written record header: " + sector.RecordHeaderToText());
    } else if (stored == kLastRecordByte) {
      LogMicrodrive(0, fmt::format("Written sector #{}'s data block", sector.hdnum()));
    }
  }
  ++m_blockBytesTransferred;
  ++m_cursor;
  // The end of a record only moves the head on. After a header the head is at 15, so AdvanceTape
  // leaves it there and prepares the record block, with no time given because no gap is to be
  // measured.
  if (m_cursor > kLastRecordByte) {
    NextSector();
  } else if (stored == kLastHeaderByte) {
    AdvanceTape(std::nullopt);
  }
}

uint8_t Microdrive::ReadDataByte() {
  if (m_sector >= m_sectors.size()) return 0xFF;
  const uint8_t value = m_sectors[m_sector].bytes[m_cursor];
  // The head waits on offsets 14 and 542, so further reads repeat the checksum byte. Only
  // AdvanceTape takes it into the next block, which keeps a long read from running from the header
  // into the record.
  if (m_cursor != kLastHeaderByte && m_cursor != kLastRecordByte) ++m_cursor;
  return value;
}

// The second countdown starts only when the first has run out. From 15 and 15, fifteen calls
// return false and the next sixteen true; the last of these reloads both, so the pattern repeats
// every 31 calls.
bool Microdrive::StepStatusCountdown() {
  if (m_statusCountdownA > 0) {
    --m_statusCountdownA;
    return false;
  }
  if (m_statusCountdownB > 0) {
    --m_statusCountdownB;
  } else {
    m_statusCountdownA = m_statusCountdownB = 15;
  }
  return true;
}
