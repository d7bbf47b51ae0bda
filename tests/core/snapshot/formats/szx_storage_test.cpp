// The SZX storage blocks: the +3's drives and disks, and the tape. Saved and
// loaded back through a +3, read by hand-built files, and checked against
// libspectrum's snapdump (a separate process).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/foundations/formatting.h"
#include "core/foundations/compression.h"
#include "core/foundations/file_utils.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/snapshot/formats/szx_codec.h"
#include "core/snapshot/formats/szx_storage_blocks.h"
#include "core/storage/fdc.h"
#include "core/tape/tape_deck.h"
#include "snapdump.h"
#include "szx_test_support.h"
#include "test_support.h"
#include "zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace szxtest;
using Bytes = std::vector<uint8_t>;
using velvtest::MakeZip;

// Builds the +2A and +3 besides the models the SZX test host makes, and can
// pretend that an input recording is playing.
class StorageHost : public TestHost {
 public:
  // The deck is a member, so it is already built from *this when this body runs and the pointer
  // handed to the base class refers to a live object. It stays valid until this class's members
  // are destroyed.
  StorageHost() { tapeDeck = &deck; }
  ~StorageHost() override {
    // Order matters here: the tape goes first, then the machine, both while the deck and this
    // class's overrides still exist. Left to the base class, the machine would be destroyed after
    // the deck, with tapeDeck pointing at a dead object.
    deck.Eject();
    machine.reset();
  }
  Machine* InstantiateMachine(Model model) override {
    if (model != Model::spectrum_plus2A && model != Model::spectrum_plus3) {
      return TestHost::InstantiateMachine(model);
    }
    // The old machine is destroyed before the new one is constructed, so the two never share this
    // host. It also means that a failed Initialise leaves no machine at all and the function
    // returns null, not the previous machine.
    machine.reset();
    ++created;
    auto m = std::make_unique<SpeccyPlus3>(static_cast<int32_t>(model), *this);
    if (m->Initialise() == Status::ok) machine = std::move(m);
    return machine.get();
  }
  bool IsPlayingInputRecording() const override { return playing; }

  // Null when there is no machine or it is of another class. A +2A passes the cast, since
  // InstantiateMachine builds it as a SpeccyPlus3 too, so a non-null result does not promise a
  // floppy controller; fdc() has to be checked for that.
  SpeccyPlus3* plus3() const { return dynamic_cast<SpeccyPlus3*>(machine.get()); }
  FDC* fdc() const { return plus3() ? plus3()->GetFDC() : nullptr; }
  // Needs a machine with a controller, because fdc() is dereferenced unchecked. An empty drive and
  // a disk without a source both give "", so the tests can compare names without looking at the
  // drive first.
  std::string DiskName(uint8_t unit) const {
    const FloppyDrive& d = fdc()->GetDrive(unit);
    return d.disk.inserted && d.disk.source ? d.disk.source->GetDisplayPath() : "";
  }

  // Bound to this host for life. Tests insert and move tapes here directly, and the snapshot code
  // reaches the same deck through tapeDeck.
  TapeDeck deck{*this};
  bool playing = false;
};

// Matches a whole line exactly, not a part of it; the lines the host collects are compared without
// the "[SZXR] " tag that the log lines carry.
bool ListsLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

Bytes TapBytes() {
  Bytes b;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one. After a failed read the caller carries on with whatever is in the buffer.
  EXPECT_EQ(utils::ReadFileBytes(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"), b, 0,
                                 false),
            Status::ok);
  return b;
}

Bytes Body(std::initializer_list<Bytes> parts) { return Join(parts); }
// Low byte first, as the format stores its numbers: U16(0x1234) gives 34 12, and U32 below does
// the same over four bytes.
Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The field is a fixed 16 bytes padded with zeros, so "tap" becomes three letters and 13 NULs. The
// string must not be longer than 16 characters, or the copy would run past the vector.
Bytes Extension(const std::string& s) {
  Bytes e(16, 0);
  std::copy(s.begin(), s.end(), e.begin());
  return e;
}

// The explicit NULs fill the id up to the four bytes it takes in a block header. The body follows
// the four-byte id and four-byte size, so the drive count is at offset 8 of the block and the
// motor flag at 9.
Bytes Plus3Block(uint8_t drives, uint8_t motor) { return RawBlock("+3\0\0", {drives, motor}); }
// Offsets from the start of the block: flags at 8, drive at 10, name length at 11, name at 15. The
// fixed part of the body is thus 2 + 1 + 4 = 7 bytes, the number added to the name length wherever
// a body size is checked.
Bytes DiskBlock(uint8_t drive, const std::string& name) {
  return RawBlock("DSK\0", Body({U16(0), {drive}, U32(static_cast<uint32_t>(name.size())),
                                 Text(name)}));
}
// Offsets from the start of the block: current block at 8, flags at 10, uncompressed size at 12,
// data length at 16, extension at 20, data at 36. The fixed part of the body is 28 bytes. For a
// link the flags are 0 and the data is the path, whose length includes any padding the caller put
// in it.
Bytes LinkedTapeBlock(uint16_t current, const Bytes& path) {
  return RawBlock("TAPE", Body({U16(current), U16(0), U32(0),
                                U32(static_cast<uint32_t>(path.size())), Bytes(16, 0), path}));
}
// Same layout as the linked block, but with two sizes that must not be mixed up: size is what the
// image should measure once inflated, while the length field takes data.size(), the bytes really
// stored. Flags 1 means raw data, 3 means a deflated stream. Nothing ties the arguments together,
// which lets a case state a wrong size on purpose.
Bytes EmbeddedTapeBlock(uint16_t current, uint16_t flags, uint32_t size, const std::string& ext,
                        const Bytes& data) {
  return RawBlock("TAPE", Body({U16(current), U16(flags), U32(size),
                                U32(static_cast<uint32_t>(data.size())), Extension(ext), data}));
}
// Each call makes a file of its own, so two drives can hold disks with different paths and the
// shared test data is never the file that is mounted.
fs::path CopyTestDisk(const fs::path& dir, const std::string& name) {
  const fs::path to = dir / name;
  fs::copy_file(velvtest::SharedPath("testdata/disks/testdsk.dsk"), to,
                fs::copy_options::overwrite_existing);
  return to;
}

const uint8_t* FindBlock(const Bytes& file, const std::string& id, int nth = 0) {
  // nth is only counted down on a matching name, because && stops at a mismatch. With nth = 1 the
  // first "DSK" takes it to 0 and the second is returned. The pointer is to the block's header
  // inside the caller's vector, so that vector must outlive it; no such block gives null.
  for (const auto& [name, at] : Blocks(file)) {
    if (name == id && nth-- == 0) return file.data() + at;
  }
  return nullptr;
}

// ---- Round trips ---------------------------------------------------------------------

// A +3 with a disk in each drive and its motor running saves "+3" and a
// "DSK" per drive, in that order before the tape; loaded on a +3 whose
// drive B is switched off, the file connects drive B, puts both disks back
// and starts the motor (the controller refuses disks while the motor runs,
// so the motor comes last).
TEST(SZXStorage, Plus3WithTwoDisksAndItsMotorRoundTrips) {
  const fs::path dir = velvtest::MakeTempDir();
  const fs::path a = CopyTestDisk(dir, "a.dsk");
  const fs::path b = CopyTestDisk(dir, "b.dsk");
  Bytes file;
  {
    // The saving host lives only in this scope. Nothing but the bytes in file reaches the loading
    // host further down, so what is found there came from the snapshot.
    StorageHost host;
    host.Settings().EnablePlus3DriveB = true;
    host.InstantiateMachine(Model::spectrum_plus3);
    ASSERT_NE(host.fdc(), nullptr);
    ASSERT_EQ(host.fdc()->InsertDisk(0, std::make_shared<DataSource>(a.string())), Status::ok);
    ASSERT_EQ(host.fdc()->InsertDisk(1, std::make_shared<DataSource>(b.string())), Status::ok);
    // Done after both InsertDisk calls, since the controller would refuse a disk once the motor is
    // running.
    host.plus3()->Write1FFD(SpeccyPlus3::kMotorBit);
    ASSERT_TRUE(host.fdc()->IsMotorOn());
    file = Save(host, true);
  }
  ASSERT_FALSE(file.empty());
  const auto ids = Ids(file);
  const auto at = std::find(ids.begin(), ids.end(), "+3");
  ASSERT_NE(at, ids.end());
  // Both following entries must exist before at + 1 and at + 2 are dereferenced.
  ASSERT_LT(at + 2, ids.end());
  EXPECT_EQ(*(at + 1), "DSK");
  EXPECT_EQ(*(at + 2), "DSK");
  const uint8_t* plus3 = FindBlock(file, "+3");
  // The size field counts the body alone: two bytes, the drive count and the motor flag, without
  // the eight-byte header.
  EXPECT_EQ(SZXRead32(plus3 + 4), 2u);
  EXPECT_EQ(plus3[8], 2);
  EXPECT_EQ(plus3[9], 1);
  // The second "DSK" block, so the drive number in it has to be 1. The body size is the seven
  // fixed bytes plus the name, which is stored without a terminating NUL.
  const uint8_t* disk = FindBlock(file, "DSK", 1);
  EXPECT_EQ(disk[10], 1);
  EXPECT_EQ(SZXRead32(disk + 11), b.string().size());
  EXPECT_EQ(SZXRead32(disk + 4), 7 + b.string().size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk + 15), b.string().size()), b.string());

  StorageHost host;
  // The opposite of the saving host's setting, so a connected drive B after the load can only be
  // the work of the file. No machine is made here; Read has to create it from the machine id in
  // the header.
  host.Settings().EnablePlus3DriveB = false;
  LogCapture log;
  ASSERT_EQ(Read(host, file), Status::ok);
  ASSERT_NE(host.fdc(), nullptr);
  EXPECT_TRUE(host.fdc()->GetDrive(1).connected);
  EXPECT_EQ(host.DiskName(0), a.string());
  EXPECT_EQ(host.DiskName(1), b.string());
  EXPECT_TRUE(host.fdc()->IsMotorOn());
  EXPECT_TRUE(log.Has("[SZXR] 2 floppy drives are present, with power on"));
  EXPECT_TRUE(log.Has("[SZXR] Drive A: disk file: " + a.string()));
  EXPECT_TRUE(log.Has("[SZXR] Drive B: disk file: " + b.string()));
  EXPECT_TRUE(ListsLine(host.loadMessages, "Drive B: disk file: " + b.string()));

  // Saved again, the file is the same.
  EXPECT_EQ(Save(host, true), file);
}

// A +2A has no floppy controller: neither block is written. A +3 with only
// drive A writes one drive and no "DSK" for an empty drive.
TEST(SZXStorage, DrivesWrittenOnlyForThePlus3) {
  StorageHost host;
  host.Settings().EnablePlus3DriveB = false;
  host.InstantiateMachine(Model::spectrum_plus2A);
  auto ids = Ids(Save(host));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "+3"), 0);
  host.InstantiateMachine(Model::spectrum_plus3);
  const Bytes file = Save(host);
  ids = Ids(file);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "DSK"), 0);
  const uint8_t* plus3 = FindBlock(file, "+3");
  ASSERT_NE(plus3, nullptr);
  // One drive, as drive B is off in the settings, and the motor flag is 0 because nothing has
  // started it.
  EXPECT_EQ(plus3[8], 1);
  EXPECT_EQ(plus3[9], 0);
}

// Tapes linked by path and embedded (from a file with embedding on, from a
// ZIP member and from memory whatever the setting) come back in the deck at
// the stored block, compressed or not.
TEST(SZXStorage, TapesLinkedAndEmbeddedRoundTrip) {
  const fs::path dir = velvtest::MakeTempDir();
  const Bytes tap = TapBytes();
  const fs::path plain = dir / "game.tap";
  ASSERT_EQ(utils::WriteFileBytes(plain, tap), Status::ok);
  const fs::path zip = dir / "games.zip";
  ASSERT_TRUE(MakeZip(zip, "inner/game.tap", tap));
  struct Case {
    const char* what;
    std::function<std::shared_ptr<DataSource>()> source;
    bool embed;
    bool compress;
    bool linked;
  };
  // The sources are functions, not objects, so each case opens a new DataSource when its deck
  // needs one. The last two cases ask for linking and must still embed: neither a ZIP member nor a
  // memory image is a plain file that a path could lead back to.
  const Case cases[] = {
      {"plain file, linked", [&] { return std::make_shared<DataSource>(plain.string()); }, false,
       true, true},
      {"plain file, embedded", [&] { return std::make_shared<DataSource>(plain.string()); }, true,
       true, false},
      {"plain file, embedded raw", [&] { return std::make_shared<DataSource>(plain.string()); },
       true, false, false},
      {"ZIP member, embedded although linking was asked",
       [&] { return std::make_shared<DataSource>(zip.string() + ":inner/game.tap"); }, false, true,
       false},
      {"memory, embedded although linking was asked",
       [&] {
         auto s = std::make_shared<DataSource>();
         s->SetNameAndData("embedded.tap", tap);
         return s;
       },
       false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file;
    {
      StorageHost host;
      host.InstantiateMachine(Model::spectrum_plus3);
      ASSERT_EQ(host.deck.InsertTape(c.source()), Status::ok);
      // A block other than 0, where a freshly loaded tape could stand anyway; a load that lost the
      // position would otherwise go unnoticed.
      host.deck.MoveToBlock(1);
      SnapshotWriterSZX writer(host);
      writer.SetEmbedTapeImages(c.embed);
      writer.SetCompressionOverride(c.compress);
      ASSERT_EQ(writer.Write(), Status::ok);
      file = writer.ConcatenateBlocks();
    }
    const uint8_t* block = FindBlock(file, "TAPE");
    ASSERT_NE(block, nullptr);
    // The linked case runs with compression on and still expects 0, so the compressed bit must
    // appear only together with the embedded one.
    const uint16_t flags = SZXRead16(block + 10);
    EXPECT_EQ(flags, c.linked ? 0 : kSZXTapeEmbedded | (c.compress ? kSZXTapeCompressed : 0));

    StorageHost host;
    LogCapture log;
    ASSERT_EQ(Read(host, file), Status::ok);
    ASSERT_TRUE(host.deck.HasTape());
    EXPECT_EQ(host.deck.GetCurrentBlock(), 1u);
    const DataSource& source = *host.deck.GetImageSource();
    EXPECT_EQ(source.GetData(), tap);
    if (c.linked) {
      EXPECT_EQ(source.GetKind(), DataSourceKind::File);
      EXPECT_EQ(source.GetPath(), plain);
      EXPECT_TRUE(log.Has("[SZXR] Linked tape present: " + plain.string()));
    } else {
      // The original name is not stored, only the extension. "game.tap" and "inner/game.tap"
      // therefore both come back as "embedded.tap", held in memory with no link to the file they
      // came from.
      EXPECT_EQ(source.GetKind(), DataSourceKind::Memory);
      EXPECT_EQ(source.GetDisplayPath(), "embedded.tap");
      EXPECT_TRUE(log.Has("[SZXR] Embedded tape image present: tap"));
    }
  }
}

// ---- Hand-built files ------------------------------------------------------------------

// The file of a +3 (id 5), +2A (4) or 48K (1) with the given blocks.
Bytes FileOf(uint8_t machineId, std::initializer_list<Bytes> blocks) {
  Bytes file = Header(machineId);
  for (const Bytes& b : blocks) file.insert(file.end(), b.begin(), b.end());
  return file;
}

// The cases are filled in by position, so the order of the fields matters: a case that sets
// playing must also give driveB before it. An empty messages list asks nothing about the log, and
// a case without check is judged by its status and messages alone.
struct ReadCase {
  const char* what;
  std::function<Bytes()> file;
  Status status;
  std::vector<std::string> messages;  // expected log lines, tag included
  std::function<void(StorageHost&)> check = nullptr;
  bool driveB = true;
  bool playing = false;
};

void RunReadCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    StorageHost host;
    // Settings and the playback flag are in place before Read, which creates the machine and
    // applies the blocks in one go. The host is new for each case, so no disk, tape or machine
    // carries over to the next.
    host.Settings().EnablePlus3DriveB = c.driveB;
    host.playing = c.playing;
    LogCapture log;
    EXPECT_EQ(Read(host, c.file()), c.status);
    for (const std::string& line : c.messages) EXPECT_TRUE(log.Has(line)) << line;
    if (c.check) c.check(host);
  }
}

TEST(SZXStorage, DriveAndDiskBlocks) {
  const fs::path dir = velvtest::MakeTempDir();
  const fs::path disk = CopyTestDisk(dir, "disk.dsk");
  const fs::path fifo = dir / "pipe.dsk";
  // Opening a pipe for reading blocks until someone writes to it, and nobody does here. A loader
  // that opened the path before checking its type would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = (dir / "missing.dsk").string();
  const std::string notAFile = StatusToString(Status::not_a_file);
  std::vector<ReadCase> cases = {
      {"one drive, motor off: drive B is disconnected",
       [] { return FileOf(5, {Plus3Block(1, 0)}); }, Status::ok,
       {"[SZXR] 1 floppy drives are present, with power off"},
       [](StorageHost& h) {
         // driveB keeps its default of true in this case, so drive B would be connected were it
         // not for the count of 1 in the file.
         EXPECT_TRUE(h.fdc()->GetDrive(0).connected);
         EXPECT_FALSE(h.fdc()->GetDrive(1).connected);
         EXPECT_FALSE(h.fdc()->IsMotorOn());
       }},
      {"two drives connect drive B although the setting is off",
       [] { return FileOf(5, {Plus3Block(2, 1)}); }, Status::ok,
       {"[SZXR] 2 floppy drives are present, with power on"},
       [](StorageHost& h) {
         // The false that closes this case is driveB: the setting says one drive, and the file's
         // count of 2 has to win over it.
         EXPECT_TRUE(h.fdc()->GetDrive(1).connected);
         EXPECT_TRUE(h.fdc()->IsMotorOn());
       },
       false},
      {"a +2A only reports", [] { return FileOf(4, {Plus3Block(2, 1), DiskBlock(0, "x.dsk")}); },
       Status::ok,
       {"[SZXR] 2 floppy drives are present, with power on", "[SZXR] Drive A: disk file: x.dsk"},
       [](StorageHost& h) { EXPECT_EQ(h.fdc(), nullptr); }},
      {"a disk goes into drive A", [&] { return FileOf(5, {DiskBlock(0, disk.string())}); },
       Status::ok, {"[SZXR] Drive A: disk file: " + disk.string()},
       [&](StorageHost& h) { EXPECT_EQ(h.DiskName(0), disk.string()); }},
      {"a name of 10 bytes in a body of 16",
       [] {
         // The full body would be 7 + 10 = 17 bytes. One byte is cut off and the block's size
         // field rewritten to 16, so the block itself is consistent and only the name length
         // inside it claims too much. That is what the 17 and 16 in the message are.
         Bytes b = DiskBlock(0, "0123456789");
         b.pop_back();
         SZXWrite32(b.data() + 4, 16);
         return FileOf(5, {b});
       },
       Status::malformed, {"[SZXR] Insufficient data in block DSK. Expected 17 bytes, but is only 16"}},
      {"a name length past the file",
       [] {
         // The largest length there is, to catch a sum that wraps: 7 + 0xFFFFFFFF is 6 in 32 bits,
         // which would seem to fit in this body of 12 bytes.
         Bytes b = DiskBlock(0, "x.dsk");
         SZXWrite32(b.data() + 11, 0xFFFFFFFFu);
         return FileOf(5, {b});
       },
       Status::malformed, {}},
      {"drive 2 is ignored", [] { return FileOf(5, {DiskBlock(2, "x.dsk")}); }, Status::ok,
       {"[SZXR] Invalid drive number in DSK: 2 . Ignoring this block."},
       [](StorageHost& h) { EXPECT_EQ(h.DiskName(0), ""); }},
      {"a missing disk file is reported and the load goes on",
       [&] { return FileOf(5, {DiskBlock(1, missing)}); }, Status::ok,
       {"[SZXR]   Error \"" + StatusToString(Status::not_found) +
        "\" inserting disk image: " + missing},
       [](StorageHost& h) { EXPECT_EQ(h.DiskName(1), ""); }},
      {"a pipe is no disk (and is not opened)",
       [&] { return FileOf(5, {DiskBlock(0, fifo.string())}); }, Status::ok,
       {"[SZXR]   Error \"" + notAFile + "\" inserting disk image: " + fifo.string()},
       [](StorageHost& h) { EXPECT_EQ(h.DiskName(0), ""); }},
      {"nor is a folder", [&] { return FileOf(5, {DiskBlock(0, dir.string())}); }, Status::ok,
       {"[SZXR]   Error \"" + notAFile + "\" inserting disk image: " + dir.string()}},
      {"nor a device", [] { return FileOf(5, {DiskBlock(0, "/dev/zero")}); }, Status::ok,
       {"[SZXR]   Error \"" + notAFile + "\" inserting disk image: /dev/zero"}},
      {"a +3 block shorter than its minimum",
       [] { return FileOf(5, {RawBlock("+3\0\0", {2})}); }, Status::malformed, {}},
  };
  RunReadCases(cases);
}

TEST(SZXStorage, TapeBlocks) {
  const fs::path dir = velvtest::MakeTempDir();
  const Bytes tap = TapBytes();
  const fs::path plain = dir / "game.tap";
  ASSERT_EQ(utils::WriteFileBytes(plain, tap), Status::ok);
  const fs::path fifo = dir / "pipe.tap";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Bytes tzx;
  ASSERT_EQ(utils::ReadFileBytes(velvtest::SharedPath("testdata/tapes/worldspace.tzx"), tzx, 0,
                                 false),
            Status::ok);
  // Returns a check for the case table. The inner lambda captures by copy because it runs long
  // after name and block are gone. HasTape is an ASSERT so that a missing tape ends the check
  // before its source is dereferenced.
  const auto inDeck = [](const std::string& name, uint64_t block) {
    return [=](StorageHost& h) {
      ASSERT_TRUE(h.deck.HasTape());
      EXPECT_EQ(h.deck.GetImageSource()->GetDisplayPath(), name);
      EXPECT_EQ(h.deck.GetCurrentBlock(), block);
    };
  };
  const auto noTape = [](StorageHost& h) { EXPECT_FALSE(h.deck.HasTape()); };
  // More than the deck would read from a file, in a stream of a few KB.
  const Bytes bomb = Deflate(Bytes(kSZXMaxTapeImage + 1, 0));
  // Some expectations worth tracing: the extension "../t/ap" loses its slashes and gives
  // "embedded." + "..tap", a name with no folder in it. A wrong uncompressed size of 99 is only
  // logged, and the tape still goes in. The last case has all 28 fixed bytes and is still
  // malformed, so a body needs at least one byte of data.
  std::vector<ReadCase> cases = {
      {"embedded TZX, deflated, at its stored block",
       [&] { return FileOf(1, {EmbeddedTapeBlock(1, 3, tzx.size(), "tzx", Deflate(tzx))}); },
       Status::ok, {"[SZXR] Embedded tape image present: tzx"}, inDeck("embedded.tzx", 1)},
      {"embedded, stored size wrong: a warning",
       [&] { return FileOf(1, {EmbeddedTapeBlock(0, 3, 99, "tap", Deflate(tap))}); }, Status::ok,
       {"[SZXR] Uncompressed embedded tape size (" + std::to_string(tap.size()) +
        ") is not the expected size of 99"},
       inDeck("embedded.tap", 0)},
      {"embedded raw, an extension with a path in it",
       [&] { return FileOf(1, {EmbeddedTapeBlock(0, 1, 0, "../t/ap", tap)}); }, Status::ok, {},
       inDeck("embedded...tap", 0)},
      {"linked, trailing spaces and NULs dropped",
       [&] {
         // Five bytes of padding, two spaces and three NULs, all counted in the block's length
         // field. Left on, they would name a file that does not exist.
         Bytes path = Text(plain.string() + "  ");
         path.insert(path.end(), 3, 0);
         return FileOf(1, {LinkedTapeBlock(1, path)});
       },
       Status::ok, {"[SZXR] Linked tape present: " + plain.string()}, inDeck(plain.string(), 1)},
      {"linked, missing: reported, load goes on",
       [&] { return FileOf(1, {LinkedTapeBlock(0, Text((dir / "gone.tap").string()))}); },
       Status::ok, {"[SZXR] The linked tape is not available: " + (dir / "gone.tap").string()},
       noTape},
      {"linked to a pipe: not opened",
       [&] { return FileOf(1, {LinkedTapeBlock(0, Text(fifo.string()))}); }, Status::ok,
       {"[SZXR] The linked tape is not a regular file: " + fifo.string()}, noTape},
      {"linked to a device",
       [&] { return FileOf(1, {LinkedTapeBlock(0, Text("/dev/zero"))}); }, Status::ok,
       {"[SZXR] The linked tape is not a regular file: /dev/zero"}, noTape},
      {"during playback of a recording the deck keeps its tape",
       [&] { return FileOf(1, {EmbeddedTapeBlock(0, 1, 0, "tap", tap)}); }, Status::ok,
       {"[SZXR] Ignoring tape image within the .RZX file: embedded.tap"}, noTape, true, true},
      {"a damaged stream fails the load",
       [&] {
         // Halved before the block is built, so the lengths in the block agree with the data. Only
         // the inflater can notice the damage, hence compression_error and not malformed.
         Bytes packed = Deflate(tap);
         packed.resize(packed.size() / 2);
         return FileOf(1, {EmbeddedTapeBlock(0, 3, tap.size(), "tap", packed)});
       },
       Status::compression_error, {"[SZXR] Unable to inflate the embedded tape image"}, noTape},
      {"a stream inflating past 32 MiB is refused",
       [&] { return FileOf(1, {EmbeddedTapeBlock(0, 3, 0, "tap", bomb)}); }, Status::too_big,
       {"[SZXR] Unable to inflate the embedded tape image"}, noTape},
      {"a data length past the body",
       [&] {
         // Only the length at offset 16 is raised, by one; the body keeps its 28 + tap.size()
         // bytes. This is the nearest miss a bounds check can get.
         Bytes b = EmbeddedTapeBlock(0, 1, 0, "tap", tap);
         SZXWrite32(b.data() + 16, static_cast<uint32_t>(tap.size() + 1));
         return FileOf(1, {b});
       },
       Status::malformed,
       {"[SZXR] Insufficient data in block TAPE. Expected " + std::to_string(28 + tap.size() + 1) +
        " bytes, but is only " + std::to_string(28 + tap.size())},
       noTape},
      {"a block shorter than its minimum",
       [&] { return FileOf(1, {RawBlock("TAPE", Bytes(28, 0))}); }, Status::malformed, {},
       noTape},
  };
  RunReadCases(cases);
}

// A tape the deck refuses fails the load with the deck's status.
TEST(SZXStorage, RefusedTapeFailsWithTheDecksStatus) {
  StorageHost host;
  // A second deck finds out which status such a tape gets, so the test does not fix a value of its
  // own. The source has the name the loader gives to an embedded "tzx" image and the same bytes,
  // so both decks judge the same thing.
  TapeDeck other(host);
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("embedded.tzx", Text("not a tape"));
  const Status refused = other.InsertTape(source);
  ASSERT_NE(refused, Status::ok);
  LogCapture log;
  EXPECT_EQ(Read(host, FileOf(1, {EmbeddedTapeBlock(0, 1, 0, "tzx", Text("not a tape"))})),
            refused);
  EXPECT_TRUE(log.Has("[SZXR] Unable to insert tape: " +
                      std::to_string(static_cast<int>(refused))));
}

// Every prefix of a file with all three blocks decodes without a fault,
// and the whole file decodes into the media it holds.
TEST(SZXStorage, EveryPrefixDecodes) {
  const Bytes tap = TapBytes();
  const Bytes file = FileOf(5, {Plus3Block(2, 1), DiskBlock(0, "a.dsk"), DiskBlock(1, "b.dsk"),
                                EmbeddedTapeBlock(3, 3, tap.size(), "tap", Deflate(tap))});
  SnapshotDecodeListener quiet;
  SnapshotImage image;
  // Works on bytes alone, with no host or machine. The disk names can therefore be files that do
  // not exist; they are only carried in the image.
  ASSERT_EQ(szxcodec::Decode(file.data(), file.size(), image, quiet), Status::ok);
  ASSERT_TRUE(image.floppyDrives);
  EXPECT_EQ(*image.floppyDrives, (SnapshotFloppyDrives{2, true}));
  EXPECT_EQ(image.disks, (std::vector<SnapshotDisk>{{0, "a.dsk"}, {1, "b.dsk"}}));
  ASSERT_TRUE(image.tape);
  EXPECT_EQ(image.tape->bytes, tap);
  EXPECT_EQ(image.tape->currentBlock, 3);
  // Each block was recognised; one the decoder did not know would have been kept here.
  EXPECT_TRUE(image.rawBlocks.empty());
  // Encoded again, the blocks are as they were.
  Bytes again;
  ASSERT_EQ(szxcodec::Encode(image, true, again), Status::ok);
  SnapshotImage back;
  // The encoded bytes are not compared with the hand-built file. Both are decoded and the images
  // compared, so the test does not depend on how the encoder orders or packs its blocks.
  ASSERT_EQ(szxcodec::Decode(again.data(), again.size(), back, quiet), Status::ok);
  EXPECT_EQ(back.floppyDrives, image.floppyDrives);
  EXPECT_EQ(back.disks, image.disks);
  EXPECT_EQ(back.tape, image.tape);

  // From the bare header up to one byte short of the whole file. The status is dropped because
  // both outcomes are right: a cut between two blocks leaves a valid shorter file, one inside a
  // block does not. Each round gets a new image, so nothing decoded earlier can hide a fault.
  const size_t start = Header(5).size();
  for (size_t n = start; n < file.size(); ++n) {
    SnapshotImage part;
    (void)szxcodec::Decode(file.data(), n, part, quiet);
  }
}

// ---- libspectrum -------------------------------------------------------------------------

// snapdump reads our +3 files with their drive, disk and tape blocks
// (linked and embedded, compressed or not): the blocks' lengths and streams
// are what it expects, and the state around them is intact.
TEST(SZXStorage, LibspectrumReadsOurStorageBlocks) {
  VELV_REQUIRE_TOOL("snapdump");
  const fs::path dir = velvtest::MakeTempDir();
  const fs::path a = CopyTestDisk(dir, "a.dsk");
  const fs::path b = CopyTestDisk(dir, "b.dsk");
  const fs::path plain = dir / "game.tap";
  ASSERT_EQ(utils::WriteFileBytes(plain, TapBytes()), Status::ok);
  for (bool embed : {false, true}) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE(std::string(embed ? "embedded" : "linked") + (compress ? ", compressed" : ""));
      StorageHost host;
      host.Settings().EnablePlus3DriveB = true;
      host.InstantiateMachine(Model::spectrum_plus3);
      ASSERT_EQ(host.fdc()->InsertDisk(0, std::make_shared<DataSource>(a.string())), Status::ok);
      ASSERT_EQ(host.fdc()->InsertDisk(1, std::make_shared<DataSource>(b.string())), Status::ok);
      // A second bit beside the motor's, so that the 0x0C expected below shows the whole port
      // value was saved and not just the motor state. It comes after the disks, which cannot go in
      // while the motor runs.
      host.plus3()->Write1FFD(SpeccyPlus3::kMotorBit | 0x04);
      // Two different bytes, so a swapped order would show up as 0x6587.
      host.plus3()->GetZ80().PC = 0x8765;
      uint8_t* page = host.plus3()->GetRAMPagePointer(3);
      // The cast keeps the low byte, so the values step by 7 and wrap: 36 gives 252, 37 gives 3. A
      // page that was lost, shifted or cut short by a bad stream then has another hash than the
      // one taken from this memory below.
      for (size_t i = 0; i < kSZXPageSize; ++i) page[i] = static_cast<uint8_t>(i * 7);
      ASSERT_EQ(host.deck.InsertTape(std::make_shared<DataSource>(plain.string())), Status::ok);
      SnapshotWriterSZX writer(host);
      writer.SetEmbedTapeImages(embed);
      writer.SetCompressionOverride(compress);
      ASSERT_EQ(writer.Write(), Status::ok);
      // The tool is a separate process and reads a file, so the blocks go to disk first. Each of
      // the four rounds uses the same name and dumps it right after writing.
      const fs::path path = dir / "ours.szx";
      ASSERT_EQ(utils::WriteFileBytes(path, writer.ConcatenateBlocks()), Status::ok);
      auto d = velvtest::SnapDump(path);
      EXPECT_EQ(d["machine"], "Spectrum +3");
      EXPECT_EQ(d["PC"], "0x8765");
      EXPECT_EQ(d["+3 mem"], "0x0C");
      EXPECT_EQ(d["ram_page_3"], Sha1(page, kSZXPageSize));
    }
  }
}

}  // namespace
