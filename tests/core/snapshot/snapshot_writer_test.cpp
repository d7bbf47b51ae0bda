/*
 * Tests how a snapshot writer gathers its output and how the factories choose a reader or writer
 * for a file type. The first group drives the shared base through BlockWriter: blocks are added,
 * filled in, joined in order and saved, with the file and the log checked after success and
 * failure. The second group asks the factories for formats on behalf of a HostScope host and
 * compares the answers with the file-type table and a list of models per type.
 */
#include "core/snapshot/snapshot_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "core/snapshot/snapshot_factory.h"
#include "snapshot_test_host.h"
#include "test_support.h"

namespace {

using snaptest::Bytes;
using snaptest::HostScope;
using snaptest::LogLines;

// A writer whose output the test lays down block by block.
class BlockWriter : public SnapshotWriter {
 public:
  explicit BlockWriter(MachineContext& context) : SnapshotWriter(context, FileType::szx) {}
  // Adds no blocks, so the output is exactly what the test put in through AddBlock and
  // AppendBytes.
  Status Write() override { return Status::ok; }
};

TEST(SnapshotWriterBase, BlocksConcatenateInOrder) {
  NullMachineContext context;
  BlockWriter writer(context);
  // The reference must stay good while more blocks are added, so the writer may not move a block
  // when its list grows. The block starts zeroed: header[1] is never set and comes out as 0.
  SnapshotWriter::Block& header = writer.AddBlock(3);
  const uint8_t tail[] = {7, 8};
  writer.AppendBytes(tail, 2);
  writer.AddBlock(0);
  // A null pointer is accepted with a length of 0. This call and AddBlock(0) each add an empty
  // block, giving four in the list though only two add bytes to the result.
  writer.AppendBytes(nullptr, 0);
  header[0] = 1;  // filled in place after later blocks were added
  header[2] = 3;
  EXPECT_EQ(writer.GetBlocks().size(), 4u);
  EXPECT_EQ(writer.ConcatenateBlocks(), (Bytes{1, 0, 3, 7, 8}));
}

TEST(SnapshotWriterBase, SaveToFileWritesReplacesAndRefusesNothing) {
  const auto dir = velvtest::MakeTempDir("snapw");
  const auto path = dir / "out.szx";
  LogLines log;

  NullMachineContext context;
  BlockWriter empty(context);
  EXPECT_EQ(empty.SaveToFile(path), Status::malformed);
  // Two blocks are in the list now but they hold no bytes, so it is the total size that decides,
  // not the number of blocks.
  empty.AddBlock(0);
  empty.AppendBytes(nullptr, 0);
  EXPECT_EQ(empty.SaveToFile(path), Status::malformed);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(log.lines.empty());

  // The old file is longer than the new content, so a save that wrote over its start without
  // cutting it would leave 1000 bytes, not 2.
  velvtest::WriteFileBytes(path, std::vector<unsigned char>(1000, 0x55));
  BlockWriter writer(context);
  writer.AddBlock(2)[1] = 9;
  ASSERT_EQ(writer.SaveToFile(path), Status::ok);
  EXPECT_EQ(velvtest::ReadFileBytes(path), (std::vector<unsigned char>{0, 9}));
  EXPECT_TRUE(log.Has(3, "[SNPW] Successfully written snapshot to: \"" + path.string() + "\""));
  // Saving twice writes the same file twice.
  ASSERT_EQ(writer.SaveToFile(path), Status::ok);
  EXPECT_EQ(velvtest::ReadFileBytes(path).size(), 2u);
}

TEST(SnapshotWriterBase, FailedSaveReportsAndLeavesNoFile) {
  const auto dir = velvtest::MakeTempDir("snapw");
  velvtest::WriteFileBytes(dir / "plain", {1});
  NullMachineContext context;
  BlockWriter writer(context);
  writer.AddBlock(4);
  LogLines log;

  // A plain file stands where the folder should be, so the save fails before a byte is written and
  // the log names that parent.
  const auto underFile = dir / "plain" / "x.szx";
  EXPECT_EQ(writer.SaveToFile(underFile), Status::error_saving_file);
  EXPECT_TRUE(log.Has(2, "[SNPW] Unable to open for writing: \"" + underFile.string() + "\": \"" +
                             (dir / "plain").string() + "\" is not a folder"));
  EXPECT_FALSE(std::filesystem::exists(underFile));

  // On Linux this device opens for writing but fails the write as a full disk does, which reaches
  // the error path after the open.
  EXPECT_EQ(writer.SaveToFile("/dev/full"), Status::error_saving_file);
  EXPECT_TRUE(log.Has(2, "[SNPW] Unable to write snapshot to: \"/dev/full\": the disk is full"));
  // Nothing half-written is left beside the plain file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SnapshotFactories, MakeTheFormatsThatExistAndNullOtherwise) {
  HostScope scope;
  auto source = snaptest::MemorySource("a.sna", {});
  auto reader = SnapshotReaderFactory::Create(scope.host, FileType::sna, source);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetFileType(), FileType::sna);
  EXPECT_EQ(reader->GetSource(), source);
  EXPECT_TRUE(reader->GetCreator().empty());
  EXPECT_EQ(reader->GetFramesPlayed(), 0);
  auto writer = SnapshotWriterFactory::Create(scope.host, FileType::sna);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->GetFileType(), FileType::sna);
  EXPECT_TRUE(writer->GetBlocks().empty());
  EXPECT_FALSE(writer->GetCompressionOverride().has_value());

  for (FileType type : {FileType::none, FileType::tap, FileType::tzx, FileType::dsk,
                        FileType::pok, FileType::zip}) {
    EXPECT_EQ(SnapshotReaderFactory::Create(scope.host, type, source), nullptr) << int(type);
  }
  for (FileType type : {FileType::none, FileType::slt, FileType::rzx, FileType::rom,
                        FileType::zxs, FileType::tap}) {
    EXPECT_EQ(SnapshotWriterFactory::Create(scope.host, type), nullptr) << int(type);
  }
}

// Every type in the file-type list: the snapshot and screen types get a
// reader of their own type (both screen forms a reader of scr), the rest
// none; a type has a writer, of its own type, when some machine saves as it.
TEST(SnapshotFactories, EachTypeGetsItsOwnFormat) {
  HostScope scope;
  for (const FileTypeInfo& info : kFileTypes) {
    const bool snapshot =
        info.fileClass == FileClass::snapshot || info.fileClass == FileClass::screenshot;
    auto reader = SnapshotReaderFactory::Create(scope.host, info.type,
                                                snaptest::MemorySource("x", {}));
    ASSERT_EQ(reader != nullptr, snapshot) << info.extension;
    if (reader) {
      EXPECT_EQ(reader->GetFileType(), info.type == FileType::mlt ? FileType::scr : info.type)
          << info.extension;
    }
    bool saved = false;
    // Model::none serves as the end of the model list here, so a model numbered after it would not
    // be tried.
    for (int32_t model = 0; model < static_cast<int32_t>(Model::none); ++model) {
      saved = saved || SnapshotWriterFactory::Saves(info.type, static_cast<Model>(model));
    }
    auto writer = SnapshotWriterFactory::Create(scope.host, info.type);
    // Saves and Create must agree: a type offered for some model but without a writer fails here,
    // as does a writer no model can reach.
    ASSERT_EQ(writer != nullptr, saved) << info.extension;
    if (writer) {
      EXPECT_EQ(writer->GetFileType(), info.type) << info.extension;
    }
  }
}

// The machines each snapshot type is offered to, as they were before the
// formats listed them; no other type is offered to any.
TEST(SnapshotFactories, WritersHoldTheirModels) {
  using M = Model;
  const std::vector<M> spectrum48 = {M::spectrum_16k, M::spectrum_48k};
  const std::vector<M> spectrum = {M::spectrum_16k,   M::spectrum_48k,    M::spectrum_128k,
                                   M::spectrum_plus2, M::spectrum_plus2A, M::spectrum_plus3};
  const std::map<FileType, std::vector<M>> offered = {
      {FileType::sna, {M::spectrum_16k, M::spectrum_48k, M::spectrum_128k, M::spectrum_plus2}},
      {FileType::snx, spectrum48},
      {FileType::z80, spectrum},
      {FileType::slt, {}},
      {FileType::rzx, {}},
      {FileType::scr, {M::spectrum_16k, M::spectrum_48k, M::spectrum_128k, M::spectrum_plus2,
                       M::spectrum_plus2A, M::spectrum_plus3, M::zx80, M::zx81, M::ace}},
      {FileType::mlt, spectrum},
      {FileType::szx, spectrum},
      {FileType::rom, {}},
      {FileType::sp, spectrum48},
      {FileType::ace, {M::ace}},
      {FileType::zxs, {}},
      {FileType::z81, {M::zx80, M::zx81}},
  };
  for (const FileTypeInfo& info : kFileTypes) {
    const auto listed = offered.find(info.type);
    // A snapshot type added since is the concern of its own format's tests.
    const bool snapshot =
        info.fileClass == FileClass::snapshot || info.fileClass == FileClass::screenshot;
    // Snapshot and screen types missing from the table are skipped, but a type of another class
    // goes on with nothing expected and must be refused for every model.
    if (listed == offered.end() && snapshot) continue;
    // The upper bound is included, so Model::none itself is tried and must be refused too.
    for (int32_t value = 0; value <= static_cast<int32_t>(M::none); ++value) {
      const M model = static_cast<M>(value);
      const bool expected = listed != offered.end() &&
                            std::count(listed->second.begin(), listed->second.end(), model) == 1;
      EXPECT_EQ(SnapshotWriterFactory::Saves(info.type, model), expected)
          << ModelToString(model) << " " << info.extension;
    }
  }
  EXPECT_FALSE(SnapshotWriterFactory::Saves(FileType::none, M::spectrum_48k));
}

// The writer takes the embed setting when it is made; changing the setting afterwards affects only
// writers made later.
TEST(SnapshotFactories, WriterTakesTheEmbedSettingWhenMade) {
  HostScope scope;
  scope.host.Settings().EmbedSZXTapeImages = false;
  auto writer = SnapshotWriterFactory::Create(scope.host, FileType::sna);
  ASSERT_NE(writer, nullptr);
  scope.host.Settings().EmbedSZXTapeImages = true;
  EXPECT_FALSE(writer->GetEmbedTapeImages());
  EXPECT_TRUE(SnapshotWriterFactory::Create(scope.host, FileType::sna)->GetEmbedTapeImages());
}

}  // namespace
