// velv tape functions: block tables of real tape images, the two ways of
// numbering blocks, playing from a block and code-loader detection.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/models/spectrum/speccy.h"
#include "core/models/spectrum/speccy48.h"
#include "core/scripting/lua_interface.h"
#include "core/tape/tape_deck.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "platform/folders.h"
#include "test_support.h"
#include "velv_cases.h"

using luatest::Eval;
using luatest::DeckHost;
using luatest::RunCases;
using ::testing::HasSubstr;

namespace {

// Drives the velv tape functions from Lua against a real 48K machine and tape deck, then compares
// the results with what the deck itself holds. The fixture hands the machine and the deck to one
// DeckHost, and the Lua interface reaches both through that host, so the host has to be filled in
// before the interface is created. Tests either load images from the shared test data or assemble
// small TAP files byte by byte in a temporary folder. Lua code runs through Eval or RunCases,
// which give results and error messages back as text.
class VelvTapes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base folder is changed only when the variable is set; otherwise the folder object keeps
    // whatever base it already has.
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    m_machine = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), m_host);
    ASSERT_EQ(m_machine->Initialise(), Status::ok);
    m_host.machine = m_machine.get();
    m_host.deck = std::make_unique<TapeDeck>(m_host);
    m_lua = LuaInterface::Create(m_host.Self());
  }
  void TearDown() override {
    // The deck was built on m_host, which is declared first and so destroyed last. Left to the
    // members' own order, the deck would outlive the machine that m_host.machine points to.
    // Resetting the interface and then the deck here ends both while machine and host still exist.
    m_lua.reset();
    m_host.deck.reset();
  }
  std::string Lua(const std::string& code) { return Eval(*m_lua, code); }
  std::string Tape(const char* name) {
    return velvtest::SharedPath(std::string("testdata/tapes/") + name).string();
  }

  DeckHost m_host;
  std::unique_ptr<Speccy48> m_machine;
  std::unique_ptr<LuaInterface> m_lua;
};

TEST_F(VelvTapes, NoTape) {
  // With an empty deck, queries answer with zero, false or status 2 plus an empty table, whereas a
  // wrong or missing argument raises a Lua error.
  EXPECT_EQ(RunCases(*m_lua, {{"velv.get_num_tape_blocks()", "0"},
                              {"(function() local s, t = velv.get_tape_block(0) "
                               "return s, velv.table_size(t) end)()",
                               "2,0"},
                              {"velv.is_tape_present()", "false"},
                              {"velv.tape_play_from_block(1)", "false"},
                              {"velv.tape_is_code_loader()", "false"},
                              {"velv.get_tape_block('x')", "error: bad argument #1"},
                              {"velv.insert_tape()", "error: bad argument #1"}}),
            "");
}

TEST_F(VelvTapes, BlockTablesAndNumbering) {
  for (const char* name : {"3dbasic.tap", "worldspace.tzx", "lotto-6-49.tap"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Lua("return velv.insert_tape('" + Tape(name) + "')"), "0");
    const auto& blocks = m_host.deck->GetBlocks();
    ASSERT_FALSE(blocks.empty());
    const std::string count = std::to_string(blocks.size());
    // Valid indices for get_tape_block run from 0 to count - 1, so count and -1 both give status
    // 2. The parentheses around those calls cut the results down to the status. Playing accepts 1
    // to count, hence the refusals of 0, -3 and count + 1.
    EXPECT_EQ(RunCases(*m_lua,
                       {{"velv.is_tape_present()", "true"},
                        {"velv.get_num_tape_blocks()", count},
                        {"(velv.get_tape_block(" + count + "))", "2"},
                        {"(velv.get_tape_block(-1))", "2"},
                        {"velv.tape_play_from_block(0)", "false"},
                        {"velv.tape_play_from_block(-3)", "false"},
                        {"velv.tape_play_from_block(" + count + " + 1)", "false"},
                        // Every block: numbered from 0, with a kind, a text and ok.
                        {"(function() for i = 0, " + count + " - 1 do local s, b = velv.get_tape_block(i) "
                         "assert(s == 0 and b.tape_block_num == i and type(b.type) == 'number' and "
                         "type(b.info) == 'string' and b.ok == true, i) end return true end)()",
                         "true"}}),
              "");
    // The first header's table carries the program's name.
    EXPECT_EQ(Lua("for i = 0, velv.get_num_tape_blocks() - 1 do local s, b = velv.get_tape_block(i) "
                  "if b.filename then return b.type end end"),
              std::string(name).ends_with(".tap") ? "128" : "16");
    // play_from_block counts from 1: block b is b.tape_block_num + 1.
    EXPECT_EQ(Lua("local s, b = velv.get_tape_block(1) return velv.tape_play_from_block(b.tape_block_num + 1)"),
              "true");
    // Index 1 is the second block, so it was played as number 2, and the deck's display number
    // uses that same count from 1.
    EXPECT_EQ(m_host.deck->GetDisplayBlockNumber(), 2u);
    EXPECT_EQ(Lua("return tostring(velv.tape_is_code_loader())"),
              Speccy::IsCodeLoaderTape(*m_host.deck) ? "true" : "false");
    // Ejecting must bring back the empty-deck answers before the next image in the loop goes in;
    // the two results are joined, giving "false0".
    Lua("velv.eject_tape()");
    EXPECT_EQ(Lua("return tostring(velv.is_tape_present()) .. velv.get_num_tape_blocks()"), "false0");
  }
}

// A TAP block: length, flag, body and the XOR checksum.
void AddTapBlock(std::vector<unsigned char>& tap, uint8_t flag, std::vector<unsigned char> body) {
  // The flag goes in before the sum is taken because the checksum covers it. For flag 0xFF and
  // body 1, 2, 3, 4 the sum is 0xFB.
  body.insert(body.begin(), flag);
  uint8_t sum = 0;
  for (unsigned char b : body) sum ^= b;
  body.push_back(sum);
  // Low byte first, counting flag and checksum but not these two bytes: a 17-byte header becomes
  // 19, written as 0x13 0x00.
  tap.push_back(static_cast<unsigned char>(body.size() & 0xFF));
  tap.push_back(static_cast<unsigned char>(body.size() >> 8));
  tap.insert(tap.end(), body.begin(), body.end());
}

// Builds the 17 bytes of a standard tape header: type, a name padded to ten characters, then three
// little-endian words. The first word, 4, is the data length.
std::vector<unsigned char> Header(uint8_t fileType) {
  std::vector<unsigned char> h = {fileType, 'p', 'r', 'o', 'g', ' ', ' ', ' ', ' ', ' ', ' ',
                                  4, 0, 0, 0x80, 0, 0x80};
  return h;
}

// The first header found settles the answer: type 3 gives true, type 0 gives false even when a
// type 3 header follows, and a data block ahead of the header is passed over.
TEST_F(VelvTapes, CodeLoaderDetection) {
  const auto dir = velvtest::MakeTempDir("tapes");
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, std::vector<unsigned char>>> blocks;
    const char* expected;
  } cases[] = {
      {"code.tap", {{0, Header(3)}, {0xFF, {1, 2, 3, 4}}}, "true"},
      {"basic.tap", {{0, Header(0)}, {0xFF, {1, 2, 3, 4}}, {0, Header(3)}, {0xFF, {1, 2, 3, 4}}}, "false"},
      {"only_header.tap", {{0, Header(3)}}, "false"},  // the last block is never examined
      {"data_first.tap", {{0xFF, {1, 2, 3, 4}}, {0, Header(3)}, {0xFF, {1}}}, "true"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> tap;
    for (const auto& [flag, body] : c.blocks) AddTapBlock(tap, flag, body);
    const auto path = dir / c.name;
    velvtest::WriteFileBytes(path, tap);
    // Nothing is ejected between cases, so each insertion also has to replace the tape before it.
    ASSERT_EQ(Lua("return velv.insert_tape('" + path.string() + "')"), "0") << c.name;
    EXPECT_EQ(Lua("return velv.tape_is_code_loader()"), c.expected) << c.name;
    // The pattern stops at the first space and so drops the name's padding. A tape that opens with
    // a data block has no filename there, which reads as 'nil'.
    EXPECT_EQ(Lua("local s, b = velv.get_tape_block(0) return (b.filename or 'nil'):match('^%S*')"),
              c.blocks[0].first == 0 ? "prog" : "nil")
        << c.name;
  }
}

}  // namespace
