#include "core/snapshot/snapshot_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>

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
  Status Write() override { return Status::ok; }
};

TEST(SnapshotWriterBase, BlocksConcatenateInOrder) {
  NullMachineContext context;
  BlockWriter writer(context);
  SnapshotWriter::Block& header = writer.AddBlock(3);
  const uint8_t tail[] = {7, 8};
  writer.AppendBytes(tail, 2);
  writer.AddBlock(0);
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
  empty.AddBlock(0);
  empty.AppendBytes(nullptr, 0);
  EXPECT_EQ(empty.SaveToFile(path), Status::malformed);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(log.lines.empty());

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

  const auto underFile = dir / "plain" / "x.szx";
  EXPECT_EQ(writer.SaveToFile(underFile), Status::error_saving_file);
  EXPECT_TRUE(log.Has(2, "[SNPW] Unable to open for writing: \"" + underFile.string() + "\""));
  EXPECT_FALSE(std::filesystem::exists(underFile));

  EXPECT_EQ(writer.SaveToFile("/dev/full"), Status::error_saving_file);
  EXPECT_TRUE(log.Has(2, "[SNPW] Unable to write snapshot to: \"/dev/full\""));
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
// none; writers exist for the formats that can be saved, each of its type.
TEST(SnapshotFactories, EachTypeGetsItsOwnFormat) {
  HostScope scope;
  const std::set<FileType> written = {FileType::sna, FileType::snx, FileType::z80,
                                      FileType::scr, FileType::mlt, FileType::szx,
                                      FileType::sp,  FileType::ace, FileType::z81};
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
    auto writer = SnapshotWriterFactory::Create(scope.host, info.type);
    ASSERT_EQ(writer != nullptr, written.count(info.type) == 1) << info.extension;
    if (writer) EXPECT_EQ(writer->GetFileType(), info.type) << info.extension;
  }
}

// The types each machine offers to save as.
TEST(SnapshotFactories, WritersHoldTheirModels) {
  using FT = FileType;
  const std::set<FT> spectrum128 = {FT::sna, FT::z80, FT::scr, FT::mlt, FT::szx};
  const std::set<FT> spectrum48 = {FT::sna, FT::snx, FT::z80, FT::scr, FT::mlt, FT::szx, FT::sp};
  const std::set<FT> plus3 = {FT::z80, FT::scr, FT::mlt, FT::szx};
  const std::set<FT> zx8x = {FT::scr, FT::z81};
  const std::pair<Model, std::set<FT>> cases[] = {
      {Model::spectrum_16k, spectrum48},   {Model::spectrum_48k, spectrum48},
      {Model::spectrum_128k, spectrum128}, {Model::spectrum_plus2, spectrum128},
      {Model::spectrum_plus2A, plus3},     {Model::spectrum_plus3, plus3},
      {Model::zx80, zx8x},                 {Model::zx81, zx8x},
      {Model::ace, {FT::scr, FT::ace}},    {Model::none, {}},
  };
  for (const auto& [model, types] : cases) {
    for (const FileTypeInfo& info : kFileTypes) {
      EXPECT_EQ(SnapshotWriterFactory::Saves(info.type, model), types.count(info.type) == 1)
          << ModelToString(model) << " " << info.extension;
    }
    EXPECT_FALSE(SnapshotWriterFactory::Saves(FT::none, model));
  }
}

TEST(SnapshotFactories, WriterTakesTheEmbedSettingWhenMade) {
  HostScope scope;
  Config::Get().EmbedSZXTapeImages = false;
  auto writer = SnapshotWriterFactory::Create(scope.host, FileType::sna);
  ASSERT_NE(writer, nullptr);
  Config::Get().EmbedSZXTapeImages = true;
  EXPECT_FALSE(writer->GetEmbedTapeImages());
  EXPECT_TRUE(SnapshotWriterFactory::Create(scope.host, FileType::sna)->GetEmbedTapeImages());
}

}  // namespace
