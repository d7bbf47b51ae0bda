// Peripheral ids as stored and as scripts see them: sets a 32-bit program
// stored attach what they did, and velv.peripheral names the ids it always
// named.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/trevix3.h"
#include "run_velvcon.h"

using velvcontest::Contains;
using velvcontest::DatabaseIn;
using velvcontest::RunVelvcon;

namespace {

// velv.peripheral as scripts have always seen it, in value order.
constexpr const char* kPeripheralNames[] = {
    "kempston_joystick", "kempston_mouse", "fuller_box", "fuller_orator", "zx_if1", "zx_if2",
    "zx_printer", "currah_uspeech", "currah_usource", "qsboard", "eme_soundbox", "eti_colorvideo",
    "didaktic_melodik", "multiface", "cheetah_specdrum", "boldfield_joystick", "dk_speech_synth",
    "dk_3channel_sound", "chroma_80", "chroma_81", "big_mouth", "zx_128_ay", "kempston_55_joystick",
    "lex_van_ay", "zon_x81", "specmate", "cheetah_sweet_talker", "datel_vox_box",
    "mikrogen_analogue_joystick", "mikrogen_digital_joystick", "zebra_joystick", "none"};

constexpr const char* kProbe =
    "local t = {}\n"
    "for name, value in pairs(velv.peripheral) do t[#t + 1] = {value, name} end\n"
    "table.sort(t, function(a, b) return a[1] < b[1] end)\n"
    "local names = {}\n"
    "for _, e in ipairs(t) do names[#names + 1] = e[2] .. '=' .. e[1] end\n"
    "print('names', table.concat(names, ' '))\n"
    "print('attached', table.concat(velv.get_attached_peripherals(), ','))\n"
    "print('is none attached', pcall(velv.is_peripheral_attached, velv.peripheral.none))\n"
    "velv.create_machine(velv.model.spectrum_48k, velv.peripheral.none)\n"
    "print('with none', #velv.get_attached_peripherals())\n";

// The settings as the 32-bit programs stored them: the 48K's set holds the
// Kempston joystick, the Fuller Box, the Melodik and bit 31 (no peripheral),
// which made the number negative; the file's customisation holds the
// SpecDrum, with bit 31 too.
void StoreOldSets(const std::filesystem::path& config, const std::string& digest) {
  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(DatabaseIn(config));
  ASSERT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  for (const std::string& sql :
       {std::string("INSERT OR REPLACE INTO peripherals VALUES(1, -2147479547);"),
        "INSERT OR REPLACE INTO snapcustom VALUES('" + digest + "', 'game.sna', 1, -2147467264, 0, '');"}) {
    ASSERT_EQ(db.GetDatabase().Execute(sql), 0) << sql;
  }
}

TEST(VelvconPeripherals, SetsStoredBeforeAndScriptNamesStayAsTheyWere) {
  auto dir = velvtest::MakeTempDir("peripherals");
  auto config = velvtest::MakeTempDir("config");
  std::vector<uint8_t> sna(27 + 49152, 0);
  sna[23] = 0x00;  // SP 0xFF00
  sna[24] = 0xFF;
  sna[25] = 1;     // IM 1
  velvtest::WriteFileBytes(dir / "game.sna", sna);
  std::string digest;
  ASSERT_EQ(velvtest::RunCommand("sha1sum " + velvcontest::Quote((dir / "game.sna").string()), &digest), 0);
  digest.resize(40);

  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  ASSERT_NO_FATAL_FAILURE(StoreOldSets(config, digest));

  std::string names;
  for (std::size_t value = 0; value < std::size(kPeripheralNames); ++value) {
    names += (value ? " " : "") + std::string(kPeripheralNames[value]) + "=" + std::to_string(value);
  }
  const auto run = RunVelvcon({"--machine", "48k", "--postscript", kProbe}, dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  // Ids added later come after these.
  EXPECT_TRUE(Contains(run.output, "[LUA ] names\t" + names)) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] attached\t0,2,12\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] is none attached\tfalse\t")) << run.output;
  EXPECT_TRUE(Contains(run.output, "invalid peripheral value at parameter #1")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] with none\t0\n")) << run.output;

  // The snapshot makes its own machine; its customisation adds the SpecDrum.
  const auto game = RunVelvcon({"--load", "game.sna", "--postscript", kProbe}, dir, config);
  ASSERT_EQ(game.status, 0) << game.output;
  EXPECT_TRUE(Contains(game.output, "[LUA ] attached\t14\n")) << game.output;

  // The console's --peripheral takes the same names.
  const auto none = RunVelvcon({"--machine", "48k", "--peripheral", "none", "--postscript", kProbe}, dir, config);
  ASSERT_EQ(none.status, 0) << none.output;
  EXPECT_TRUE(Contains(none.output, "[LUA ] attached\t\n")) << none.output;
  const auto zebra = RunVelvcon({"--machine", "zx81", "--peripheral", "zebra_joystick", "--postscript",
                                 "print('zebra', velv.is_peripheral_attached(30))"},
                                dir, config);
  ASSERT_EQ(zebra.status, 0) << zebra.output;
  EXPECT_TRUE(Contains(zebra.output, "[LUA ] zebra\ttrue")) << zebra.output;
}

}  // namespace
