#include "core/peripherals/sp0256al2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string_view>

#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "platform/folders.h"

namespace {

constexpr std::string_view kSpeechTag = "[AL2 ] ";

const std::array<const char*, kAllophoneCodes> kAllophoneNames = {
    "[PA1]", "[PA2]", "[PA3]", "[PA4]", "[PA5]", "(OY)",  "(AY)",  "(EH)",
    "(KK3)", "(PP)",  "(JH)",  "(NN1)", "(IH)",  "(TT2)", "(RR1)", "(AX)",
    "(MM)",  "(TT1)", "(DH1)", "(IY)",  "(EY)",  "(DD1)", "(UW1)", "(AO)",
    "(AA)",  "(YY2)", "(AE)",  "(HH1)", "(BB1)", "(TH)",  "(UH)",  "(UW2)",
    "(AW)",  "(DD2)", "(GG3)", "(VV)",  "(GG1)", "(SH)",  "(ZH)",  "(RR2)",
    "(FF)",  "(KK2)", "(KK1)", "(ZZ)",  "(NG)",  "(LL)",  "(WW)",  "(XR)",
    "(WH)",  "(YY1)", "(CH)",  "(ER1)", "(ER2)", "(OW)",  "(DH2)", "(SS)",
    "(NN2)", "(HH2)", "(OR)",  "(AR)",  "(YR)",  "(GG2)", "(EL)",  "(BB2)",
};

// Pauses end a line of the spoken-text log; so does a line this long.
constexpr uint32_t kLastPause = 4;
constexpr std::size_t kSpokenTextLine = 74;
// Frames without speech after which the spoken text is logged.
constexpr int32_t kIdleFramesToFlush = 10;
constexpr int32_t kRepeatsShown = 9;
constexpr uint32_t kHostRate = 44100;

// The pack every chip of the process plays from. The table is written only
// under the mutex while it is empty (or by UnloadAllophonePack, which tests
// call while no chip exists); once filled it is only read, and every chip's
// board took the mutex in its initialisation after the filling.
struct SharedPack {
  std::mutex mutex;
  AllophonePack pack;
  std::atomic<uint32_t> rate{0};
};

SharedPack& Shared() {
  static SharedPack shared;
  return shared;
}

uint32_t ReadLE32(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t ReadLE16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

void LogSpeech(const std::string& text) {
  std::string line(kSpeechTag);
  line += text;
  VelvyLog::Get().Log(0, line);
}

float StepFor(uint32_t rate, int32_t pitch) {
  return static_cast<float>(rate) / static_cast<float>(kHostRate) * static_cast<float>(pitch) /
         100.0f;
}

std::string PositionText(double position) {
  std::ostringstream os;
  os << position;
  return os.str();
}

}  // namespace

std::string AllophoneName(uint32_t code) {
  return code < kAllophoneNames.size() ? kAllophoneNames[code] : "(\?\?\?)";
}

// ---- The shared pack --------------------------------------------------------

std::string SP0256AL2::ParseAllophonePack(AllophonePack& pack, int32_t logLevel) {
  const std::vector<uint8_t>& b = pack.bytes;
  pack.table.clear();
  const auto fail = [&pack](std::string text) {
    pack.table.clear();
    return text;
  };
  if (b.size() < 12 || std::memcmp(b.data(), "APC2", 4) != 0) {
    return fail("Invalid allophone pack header");
  }
  const uint32_t count = ReadLE16(b, 4);
  pack.sampleRate = ReadLE16(b, 6);
  if (count < kAllophoneCodes) {
    return fail("Pack reports only " + std::to_string(count) + " allophones present");
  }
  pack.table.reserve(count);
  // A file too short to hold the first offset has none to read.
  if (b.size() < 16 || ReadLE32(b, 12) > b.size()) {
    return fail("Allophone #0 offset exceeds pack length");
  }
  uint32_t offset = ReadLE32(b, 12);
  const bool verbose = logLevel >= 3;
  for (std::size_t k = 0; 12 + 8 * k + 16 <= b.size(); ++k) {
    const uint32_t next = ReadLE32(b, 20 + 8 * k);
    if (next <= offset) {
      return fail("Allophone #" + std::to_string(k + 1) + " offset behind previous offset");
    }
    if (next > b.size()) {
      return fail("Allophone #" + std::to_string(k + 1) + " offset exceeds pack length");
    }
    AllophoneRecord record;
    record.samples = b.data() + offset;
    record.size = next - offset;
    record.blockingTime = ReadLE32(b, 16 + 8 * k);
    pack.table.push_back(record);
    if (verbose) {
      LogSpeech("  Allophone #" + std::to_string(k) + " " + AllophoneName(static_cast<uint32_t>(k)) +
              ": Sample size " + std::to_string(record.size) + ", blocking time " +
              std::to_string(record.blockingTime) + ", offset " + std::to_string(offset));
    }
    if (pack.table.size() >= count) break;
    offset = next;
  }
  return {};
}

bool SP0256AL2::LoadAllophonePack(int32_t logLevel) {
  SharedPack& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (!shared.pack.table.empty()) return true;

  std::string failure;
  const std::filesystem::path folder = FoldersWin::Get().GetRomFolder();
  const std::filesystem::path path =
      folder.empty() ? std::filesystem::path(kAllophonePackFileName) : folder / kAllophonePackFileName;
  AllophonePack pack;
  if (folder.empty() ||
      utils::ReadFileBytes(path, pack.bytes, kAllophonePackMaxSize, false) != Status::ok) {
    failure = "Unable to load " + path.string();
  } else {
    failure = ParseAllophonePack(pack, logLevel);
    // The header's own count is not a promise: a table may end early.
    if (failure.empty() && pack.table.empty()) failure = "Allophone pack holds no allophones";
  }
  if (!failure.empty()) {
    LogSpeech("Unable to load allophone pack: " + failure);
    return false;
  }
  // The records point into the moved bytes: moving a vector keeps its buffer.
  shared.rate.store(pack.sampleRate);
  shared.pack = std::move(pack);
  return true;
}

uint32_t SP0256AL2::GetPackSampleRate() { return Shared().rate.load(); }

std::size_t SP0256AL2::GetPackAllophoneCount() {
  SharedPack& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  return shared.pack.table.size();
}

void SP0256AL2::UnloadAllophonePack() {
  SharedPack& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.pack = AllophonePack{};
  shared.rate.store(0);
}

const AllophoneRecord* SP0256AL2::Record(uint32_t code) {
  const std::vector<AllophoneRecord>& table = Shared().pack.table;
  return code < table.size() ? &table[code] : nullptr;
}

// ---- The chip -----------------------------------------------------------------

SP0256AL2::SP0256AL2(Machine& machine)
    : EmulatedAudioDevice(AudioDeviceKind::speech),
      m_machine(machine),
      m_samples(kAudioFrameSamples, 0) {
  m_samples.reserve(kMaxAudioFrameSamples);
  m_step = StepFor(GetPackSampleRate(), m_pitch);
}

SP0256AL2::~SP0256AL2() { FlushSpeechLog(); }

void SP0256AL2::SetPitch(int32_t percent) {
  m_pitch = percent;
  m_step = StepFor(GetPackSampleRate(), m_pitch);
}

uint64_t SP0256AL2::SampleIndexNow() const {
  const uint64_t frame = m_machine.GetFrameLength();
  if (frame == 0) return 0;
  const uint64_t index = uint64_t{m_samples.size()} * m_machine.GetTStates() / frame;
  return std::min<uint64_t>(index, m_samples.size());
}

void SP0256AL2::SetWaitLine(bool low) {
  m_machine.GetZ80().WaitLine = low ? LineState::low : LineState::high;
  // The processor looks at /WAIT when it starts a run: end the current one
  // at the next instruction, so that it stops at once.
  if (low) m_machine.RequestProcessorStop();
}

void SP0256AL2::ReleaseWait() {
  if (m_holdsWait) SetWaitLine(false);
}

void SP0256AL2::WriteAllophone(uint8_t code, bool ald) {
  if (GetPackSampleRate() == 0 || Shared().pack.table.empty()) return;

  if (m_queue.size() < 2) {
    if (m_strobeEnable) {
      // Taken on a falling edge of ALD only.
      const bool falling = m_aldHigh && !ald;
      m_aldHigh = ald;
      if (!falling) return;
    }
    m_queue.push_back(static_cast<uint8_t>(code & 0x3F));
    if (IsPlaying()) return;
    // Nothing plays: the allophone starts now, not at the cursor.
    m_cursor = std::max(m_cursor, SampleIndexNow());
    StartNextAllophone();
    return;
  }

  if (m_machine.GetAYLogLevel() < 2) return;
  FlushSpeechLog();
  LogSpeech("Discarding allophone #" + std::to_string(code) + " " + AllophoneName(code));
  if (IsPlaying()) {
    const AllophoneRecord* record = Record(m_currentAllophone);
    LogSpeech("  Current allophone #" + std::to_string(m_currentAllophone) + " " +
            AllophoneName(m_currentAllophone) + " sample pos: " + PositionText(m_position) +
            " / " + std::to_string(record ? record->size : 0) + ", blocking " +
            std::to_string(record ? record->blockingTime : 0));
    const uint64_t now = m_machine.GetTotalTStates();
    LogSpeech("  Which started playing at " + std::to_string(m_startTime) + ", " +
            std::to_string(now - m_startTime) + " t-states ago");
  }
  LogSpeech(std::string("  Queued allophone: ") +
          (m_queue.empty() ? std::string("None") : AllophoneName(m_queue.front())));
}

void SP0256AL2::StartNextAllophone() {
  if (m_queue.empty()) return;
  const uint8_t code = m_queue.front();
  m_queue.pop_front();
  m_currentAllophone = code;
  m_startTime = m_machine.GetTotalTStates();

  if (code == m_previousAllophone) {
    ++m_repeatCount;
    if (m_repeatCount <= kRepeatsShown) m_spokenText += AllophoneName(code);
  } else {
    if (m_repeatCount > kRepeatsShown) {
      m_spokenText += AllophoneName(m_previousAllophone) + " x " + std::to_string(m_repeatCount) + " ";
    }
    m_previousAllophone = code;
    m_repeatCount = 1;
    m_spokenText += AllophoneName(code);
  }
  if (code <= kLastPause || m_spokenText.size() >= kSpokenTextLine) FlushSpeechLog();

  m_position = 0.0;
  if (m_holdsWait) SetWaitLine(true);
}

void SP0256AL2::FlushSpeechLog() {
  if (m_spokenText.empty()) return;
  if (m_machine.GetSettings().LogSpeech) LogSpeech(m_spokenText);
  m_spokenText.clear();
}

void SP0256AL2::PlayUpTo(uint64_t end) {
  if (!IsPlaying()) {
    // Idle: a code left queued (over a reset) starts from here.
    m_cursor = std::max(m_cursor, end);
    StartNextAllophone();
    return;
  }
  const int32_t multiplier = m_volume * 32 / 100;
  // The end is exclusive and the cursor never goes back, so each output
  // sample steps the recording once however often the board catches up.
  while (m_cursor < end && IsPlaying()) {
    const AllophoneRecord* record = Record(m_currentAllophone);
    const uint32_t size = record ? record->size : 0;  // a code without a recording is silent
    if (m_position >= static_cast<double>(size)) {
      if (m_holdsWait) SetWaitLine(false);
      m_position = -1.0;
      StartNextAllophone();
      continue;
    }
    const uint32_t at = static_cast<uint32_t>(m_position);
    m_samples[m_cursor++] = static_cast<int16_t>(record->samples[at] * multiplier);
    m_position += m_step;
  }
  m_cursor = std::max(m_cursor, end);
}

void SP0256AL2::CatchUp() { PlayUpTo(SampleIndexNow()); }

void SP0256AL2::StartFrame() {
  m_cursor = 0;
  m_samples.assign(FrameSamples(), int16_t{0});
}

void SP0256AL2::EndFrame() {
  // The whole rest of the frame, whatever T-state the frame ended on.
  PlayUpTo(m_samples.size());
  if (IsPlaying()) {
    m_idleFrames = 0;
  } else {
    // Held at the limit: a board that stays quiet for years never overflows.
    if (m_idleFrames < kIdleFramesToFlush) ++m_idleFrames;
    if (m_idleFrames >= kIdleFramesToFlush) FlushSpeechLog();
  }
}

void SP0256AL2::MixInto(std::vector<int16_t>& buffer) { MixFrameInto(buffer, m_samples); }

void SP0256AL2::Reset() {
  ReleaseWait();
  m_position = -1.0;
  m_currentAllophone = 0;
  m_cursor = 0;
  m_previousAllophone = 255;
  m_repeatCount = 0;
  m_idleFrames = 0;
  SetPitch(100);
  m_spokenText.clear();
}

void SP0256AL2::DumpState(std::vector<std::string>& lines) const {
  lines.push_back(std::string("      Strobe enable: ") + utils::BoolText(m_strobeEnable));
  lines.push_back(std::string("           ALD high: ") + utils::BoolText(m_aldHigh));
  lines.push_back(std::string("  Playing allophone: ") + utils::BoolText(IsPlaying()));
  lines.push_back("  Current allophone: " + std::to_string(m_currentAllophone) + " " +
                  AllophoneName(m_currentAllophone));
  std::string queued = "  Queued allophones: ";
  for (uint8_t code : m_queue) queued += AllophoneName(code);
  lines.push_back(queued);
  lines.push_back(" Previous allophone: " + std::to_string(m_previousAllophone) + " " +
                  AllophoneName(m_previousAllophone));
  lines.push_back(std::string("  Sets Z80 /WAITing: ") + utils::BoolText(m_holdsWait));
}
