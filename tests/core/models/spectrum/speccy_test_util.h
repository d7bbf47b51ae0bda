#pragma once

// Helpers for the Spectrum tests: whole frames through the machine's frame
// loop and text read back from the screen through the ROM's character set.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/folders.h"

#include "core/basic/spectrum_texts.h"
#include "core/models/spectrum/speccy.h"
#include "core/models/spectrum/speccy48.h"
#include "core/models/spectrum/ula_timing.h"

namespace speccytest {

// Points the support folders at the test's base folder (whose "Roms" holds
// the shared ROMs), so that the ROM cache finds the built-in images.
inline void LocateRoms() {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

// Runs the rest of the current frame.
inline void RunFrame(Speccy& m) { m.RunFrame(); }

inline void RunFrames(Speccy& m, int frames) {
  for (int i = 0; i < frames; ++i) RunFrame(m);
}

// A 48K of the context (which must outlive it) with the shared ROM, run
// through its boot to the BASIC prompt; null when it cannot start.
inline std::unique_ptr<Speccy48> BootedSpeccy48(MachineContext& context, int frames = 120) {
  LocateRoms();
  auto m = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), context);
  if (m->Initialise() != Status::ok) return nullptr;
  RunFrames(*m, frames);
  return m;
}

// Holds the keys named (as ZXKeyFromName knows them) and nothing else.
inline void HoldKeys(Speccy& m, const std::vector<std::string>& names) {
  KeyboardState keys;
  for (const std::string& name : names) m.PressKey(keys, ZXKeyFromName(name));
  m.SetInputState(keys);
}

// Holds each chord for a few frames, then lets go, as a user types.
inline void TypeChords(Speccy& m, const std::vector<std::vector<std::string>>& chords) {
  for (const auto& chord : chords) {
    HoldKeys(m, chord);
    RunFrames(m, 4);
    HoldKeys(m, {});
    RunFrames(m, 8);
  }
}

// The 24 text rows of the screen, one line each.
inline std::string ScreenText(const Speccy& m) {
  std::vector<std::string> lines;
  m.ScreenToText(lines);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Runs until keyboard assist has typed everything (or the frames run out).
inline void RunUntilTyped(Speccy& m, int maxFrames) {
  for (int i = 0; i < maxFrames && m.Spooler().GetKeyboardAssistState() != 0; ++i) RunFrame(m);
}

// The characters of one text row (0-23) matched against the font at 0x3D00
// of the ROM in use; '?' where nothing matches. Character 127 is the
// copyright sign.
inline std::string ScreenRowText(const Speccy& m, int row) {
  std::string text;
  for (int col = 0; col < 32; ++col) {
    char found = '?';
    for (int ch = 32; ch < 128 && found == '?'; ++ch) {
      bool same = true;
      for (int k = 0; k < 8 && same; ++k) {
        const uint16_t screen = static_cast<uint16_t>(0x4000 + ula::LineOffset(static_cast<uint32_t>(row * 8 + k)) + col);
        const uint16_t font = static_cast<uint16_t>(0x3D00 + (ch - 32) * 8 + k);
        same = m.ReadByte(screen) == m.ReadByte(font);
      }
      if (same) found = static_cast<char>(ch);
    }
    text += found;
  }
  return text;
}

}  // namespace speccytest
