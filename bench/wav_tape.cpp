// WAV tapes: how fast the 48K loads a program from a 44.1 kHz recording when
// it runs unthrottled, and how long reading a 30 MB recording takes.
//
//  load   Sierpinsky's tape (testdata/tapes/sierpinsky.tap) is turned into an
//         8-bit mono recording at 44100 Hz in memory, the 48K types LOAD ""
//         and the deck plays the recording sample by sample (one edge event
//         per sample) until it ends; frames per second and the speed against
//         the real machine's 50 frames a second. The program must land.
//  parse  30 MB recordings of the same signal repeated (8-bit mono, 16-bit
//         stereo, A-law mono) are read by the tape reader, the best of five.
//
// The ROM is roms/48.rom under VELV_SHARED (or the build's default shared
// folder). Usage: bench_wav_tape

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/machine/keyboard_state.h"
#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy48.h"
#include "core/tape/cassette_tape.h"
#include "core/tape/tape_deck.h"
#include "core/tape/tape_pulses.h"

#include "bench_support.h"

namespace {

using bench::SharedFolder;
using bench::CpuModel;

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A canonical RIFF/WAVE file around the sample bytes.
Bytes Wave(uint16_t format, uint16_t channels, uint16_t bits, const Bytes& data) {
  const uint32_t rate = 44100;
  Bytes b{'R', 'I', 'F', 'F'};
  Put32(b, static_cast<uint32_t>(36 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, format);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, bits);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The levels of a TAP image's signal sampled at 44100 Hz (true is high),
// with a second of silence in front.
std::vector<bool> SampledLevels(const Bytes& tap) {
  TapeBlockList list;
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("t.tap", tap);
  if (ParseTapeImage(source, FileType::tap, list).status != Status::ok) return {};
  const uint64_t clock = 3500000;
  std::vector<bool> levels(44100, false);
  bool level = false;
  uint64_t now = 0;       // T-states
  uint64_t sampled = 0;   // samples taken so far of the signal
  for (const CassetteBlock& block : list.Blocks()) {
    BlockPulseSource pulses(block, static_cast<uint32_t>(clock));
    while (auto p = pulses.Next()) {
      if (p->level == TapeLevel::Low) level = false;
      else if (p->level == TapeLevel::High) level = true;
      else if (p->level == TapeLevel::Toggle) level = !level;
      now += p->tstates;
      for (; sampled * clock / 44100 < now; ++sampled) levels.push_back(level);
    }
  }
  return levels;
}

class BenchContext : public NullMachineContext {
 public:
  BenchContext() {
    Settings().TapeAutoLoad = false;
    Settings().TapeFlashLoad = false;
    // The deck plays the whole recording: once the program has loaded and
    // runs, nothing pauses it (which would leave frames without a tape in
    // the count).
    Settings().TapeAutoStopStart = false;
  }
  Machine* GetMachine() override { return machine; }
  MachineTapeDeck* GetTapeDeck() override { return deck; }
  Machine* machine = nullptr;
  MachineTapeDeck* deck = nullptr;
};

void Hold(Speccy48& m, KeyboardState& keys, std::initializer_list<std::pair<int, int>> pressed) {
  for (auto [row, bit] : pressed) keys.matrix[static_cast<std::size_t>(row)] |= static_cast<uint8_t>(1u << bit);
  m.SetInputState(keys);
  for (int i = 0; i < 5; ++i) m.RunFrame();
  keys.matrix = {};
  m.SetInputState(keys);
  for (int i = 0; i < 5; ++i) m.RunFrame();
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Boots a 48K, types LOAD "" and plays the recording to its end; the seconds
// the playing took (0 when the program did not land) and its frames.
double LoadOnce(const Bytes& rom, const Bytes& tap, const Bytes& wav, int& frames) {
  BenchContext context;
  TapeDeck deck(context);
  Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), context);
  KeyboardState keys;
  context.machine = &m;
  context.deck = &deck;
  if (m.Initialise() != Status::ok || !m.SetROMImages(memview(rom.data(), rom.size()))) return 0;
  m.Reset();
  for (int i = 0; i < 150; ++i) m.RunFrame();
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("sierpinsky.wav", wav);
  if (deck.InsertTape(source) != Status::ok) return 0;
  const std::pair<int, int> j{6, 3}, symbol{7, 1}, p{5, 0}, enter{6, 0};
  Hold(m, keys, {j});
  Hold(m, keys, {symbol, p});
  Hold(m, keys, {symbol, p});
  Hold(m, keys, {enter});
  deck.Play();
  frames = 0;
  const double seconds = Seconds([&] {
    while (deck.HasBlockInPlay() && frames < 5000) {
      m.RunFrame();
      ++frames;
    }
  });
  for (int i = 0; i < 20; ++i) m.RunFrame();
  // The program is the data block's bytes after its flag.
  const uint16_t prog = static_cast<uint16_t>(m.ReadByte(0x5C53) | (m.ReadByte(0x5C54) << 8));
  const std::size_t headerLength = static_cast<std::size_t>(tap[0] | (tap[1] << 8));
  const std::size_t dataLength = static_cast<std::size_t>(tap[2 + headerLength] | (tap[3 + headerLength] << 8));
  const std::size_t programAt = 2 + headerLength + 2 + 1;
  bool landed = m.ReadByte(0x5C3A) == 0xFF && !deck.HasBlockInPlay();
  for (std::size_t i = 0; i + 2 < dataLength && landed; ++i)
    landed = m.ReadByte(static_cast<uint16_t>(prog + i)) == tap[programAt + i];
  return landed ? seconds : 0;
}

}  // namespace

int main() {
  std::printf("CPU: %s\n", CpuModel().c_str());
  const std::string shared = SharedFolder();
  const Bytes rom = ReadFile(shared + "/roms/48.rom");
  const Bytes tap = ReadFile(shared + "/testdata/tapes/sierpinsky.tap");
  if (rom.size() != 16384 || tap.empty()) {
    std::fprintf(stderr, "cannot read the 48K ROM or sierpinsky.tap under %s\n", shared.c_str());
    return 1;
  }
  const std::vector<bool> levels = SampledLevels(tap);
  Bytes mono8(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) mono8[i] = levels[i] ? 0xE0 : 0x20;
  const Bytes wav = Wave(1, 1, 8, mono8);

  // ---- load -----------------------------------------------------------------
  std::vector<double> fpsRuns;
  int frames = 0;
  for (int run = 0; run < 5; ++run) {
    const double seconds = LoadOnce(rom, tap, wav, frames);
    if (seconds <= 0) {
      std::fprintf(stderr, "the program did not load from the recording, or the recording did not end\n");
      return 1;
    }
    fpsRuns.push_back(frames / seconds);
  }
  std::sort(fpsRuns.begin(), fpsRuns.end());
  std::printf("load   %zu samples (%.2f s) in %d frames: best %9.1f frames/s, %6.1fx real time; "
              "median %9.1f frames/s, %6.1fx (5 runs)\n",
              levels.size(), levels.size() / 44100.0, frames, fpsRuns.back(), fpsRuns.back() / 50.0,
              fpsRuns[2], fpsRuns[2] / 50.0);

  // ---- parse ----------------------------------------------------------------
  const std::size_t target = 30u * 1024 * 1024;
  struct Kind {
    const char* name;
    uint16_t format, channels, bits;
  };
  for (const Kind& kind : {Kind{"8-bit mono", 1, 1, 8}, Kind{"16-bit stereo", 1, 2, 16},
                           Kind{"A-law mono", 6, 1, 8}}) {
    Bytes data;
    data.reserve(target);
    while (data.size() + 4 <= target) {
      for (std::size_t i = 0; i < levels.size() && data.size() + 4 <= target; ++i) {
        const bool high = levels[i];
        if (kind.format == 6) {
          data.push_back(high ? 0xAA : 0x2A);
        } else if (kind.bits == 16) {
          for (int c = 0; c < 2; ++c) Put16(data, high ? 0x6000 : 0xA000);
        } else {
          data.push_back(high ? 0xE0 : 0x20);
        }
      }
    }
    auto big = std::make_shared<DataSource>();
    big->SetNameAndData("big.wav", Wave(kind.format, kind.channels, kind.bits, data));
    double best = 1e9;
    std::size_t samples = 0;
    for (int run = 0; run < 5; ++run) {
      TapeBlockList list;
      best = std::min(best, Seconds([&] {
        if (ParseTapeImage(big, FileType::wav, list).status != Status::ok) std::exit(1);
      }));
      samples = list[0].Payload<CassetteBlock::WAVBlock>().samples.size();
    }
    std::printf("parse  %-13s %5.1f MB, %9zu samples: %7.2f ms (best of 5)\n", kind.name,
                big->GetData().size() / 1048576.0, samples, best * 1000.0);
  }
  return 0;
}
