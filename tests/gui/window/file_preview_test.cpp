// The file dialogs' preview: the class of a file is known before anything
// is loaded (scripts never run, sources are assembled only when allowed),
// snapshots run with their picture, tapes list their BASIC.

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "app_services.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/basic/spectrum_texts.h"
#include "file_preview.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

void WriteZipText(const fs::path& zipPath, const std::string& member, const std::string& text) {
  zipFile zip = zipOpen64(zipPath.string().c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  ASSERT_EQ(zipOpenNewFileInZip(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, 6),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

class FilePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path placeholder = NoSnapshotPlaceholderPath();
    if (!fs::exists(placeholder)) {
      fs::create_directories(placeholder.parent_path());
      fs::copy_file(VELV_PLACEHOLDER_PATH, placeholder);
    }
    dir = velvtest::MakeTempDir("preview");
    frame = new wxFrame(nullptr, wxID_ANY, "Preview");
    preview = new FilePreview(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(preview, 1, wxEXPAND);
    frame->SetSizerAndFit(sizer);
    frame->Show();
    preview->EnsureHost();
    WaitForShown(frame);
  }
  void TearDown() override {
    frame->Destroy();
    RunPendingEvents();
  }
  fs::path dir;
  wxFrame* frame = nullptr;
  FilePreview* preview = nullptr;
};

TEST_F(FilePreviewTest, ScriptsAreNeverRunAndSourcesOnlyAssembledWhenAllowed) {
  const fs::path marker = dir / "marker.txt";
  const std::string script = "local f = io.open(\"" + marker.string() +
                             "\", \"w\")\nf:write(\"ran\")\nf:close()\n";
  const fs::path lua = dir / "writes.lua";
  velvtest::WriteFileText(lua, script);
  preview->PreviewFile(lua);
  EXPECT_EQ(preview->InfoText().utf8_string(), lua.string() + "\nScript previews are not available.");
  // The same script as the member of an archive.
  const fs::path zip = dir / "script.zip";
  WriteZipText(zip, "WRITES.LUA", script);
  preview->PreviewFile(zip);
  EXPECT_EQ(preview->InfoText().utf8_string(), zip.string() + "\nScript previews are not available.");
  // The preview's machine ticked: a script it had been given would have run.
  preview->Tick();
  preview->Tick();
  RunPendingEvents();
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(preview->LoadedPath(), NoSnapshotPlaceholderPath());

  // A source that would write a snapshot is not assembled.
  const fs::path source = dir / "prog.asm";
  const fs::path written = dir / "out.sna";
  velvtest::WriteFileText(source, " org 32768\n ret\n savesnap \"" + written.string() + "\", 32768\n");
  Config::Get().PreviewAssembly = false;
  preview->PreviewFile(source);
  EXPECT_EQ(preview->InfoText().utf8_string(),
            source.string() + "\nAssembly previews are currently disabled.\n");
  EXPECT_EQ(preview->Host()->GetAssembler(), nullptr);
  EXPECT_FALSE(fs::exists(written));
  EXPECT_EQ(preview->LoadedPath(), NoSnapshotPlaceholderPath());
}

TEST_F(FilePreviewTest, ASnapshotRunsWithItsPictureAndATapeListsItsBasic) {
  // The placeholder with a screen all red: it stays stopped, so it stays red.
  const fs::path red = dir / "red.szx";
  {
    MachineHost maker;
    ASSERT_EQ(maker.LoadFile(NoSnapshotPlaceholderPath(), false), Status::ok);
    for (uint16_t a = 0x5800; a < 0x5B00; ++a) maker.GetMachine()->WriteByte(a, 0x12);
    ASSERT_EQ(maker.SaveFile(red, false), Status::ok);
  }
  preview->PreviewFile(red);
  EXPECT_EQ(preview->LoadedPath(), red);
  EXPECT_NE(preview->InfoText().utf8_string().find("Loading " + red.string()), std::string::npos)
      << preview->InfoText();
  // Nothing may happen: ticked over 100 ms, five frames' time, the stopped
  // machine runs no frame that would change the screen.
  for (int i = 0; i < 10; ++i) {
    preview->Tick();
    Pump(10);
  }
  // The picture the panel drew last (a capture of the X screen here upsets
  // the captures of later tests).
  preview->Panel()->Redraw();
  const PixelImage* picture = preview->Panel()->Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 256u);
  EXPECT_EQ(picture->height, 192u);
  EXPECT_EQ(picture->Rgb(128, 96), (std::array<uint8_t, 3>{216, 0, 0}));

  Config::Get().PreviewShowBASIC = true;
  Config::Get().PreviewShowUserVars = true;
  const fs::path tap = velvtest::SharedPath("testdata/tapes/sierpinsky.tap");
  preview->PreviewFile(tap);
  const std::string text = preview->InfoText().utf8_string();
  EXPECT_NE(text.find("--- START OF TAPE"), std::string::npos) << text;
  EXPECT_NE(text.find("PLOT"), std::string::npos) << text;
  EXPECT_NE(text.find("ancho="), std::string::npos) << text;

  // A cartridge shows its catalogue, then its BASIC.
  preview->PreviewFile(velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr"));
  const std::string cartridge = preview->InfoText().utf8_string();
  EXPECT_NE(cartridge.find("Cartridge name: "), std::string::npos) << cartridge;
  EXPECT_NE(cartridge.find(", contains 1 files.\nFilename: test, Type: Program, Size: 107, Autorun LINE: 1\n\n"),
            std::string::npos)
      << cartridge;
  EXPECT_NE(cartridge.find("--- START OF MICRODRIVE CART"), std::string::npos) << cartridge;

  // A file that does not load shows its report and the placeholder again.
  const fs::path broken = dir / "broken.z80";
  velvtest::WriteFileText(broken, "nonsense");
  preview->PreviewFile(broken);
  EXPECT_NE(preview->InfoText().utf8_string().find(broken.string()), std::string::npos);
  EXPECT_EQ(preview->LoadedPath(), NoSnapshotPlaceholderPath());
}

TEST(PreviewPanelTest, PictureIsCentredWithoutScaling) {
  EXPECT_EQ(PreviewPanel::PicturePosition(wxSize(300, 200), wxSize(256, 192)), wxPoint(22, 4));
  EXPECT_EQ(PreviewPanel::PicturePosition(wxSize(200, 200), wxSize(256, 192)), wxPoint(-28, 4));
  EXPECT_EQ(TapeFileTypeName(3), "Bytes");
  EXPECT_EQ(TapeFileTypeName(7), "<FileType #7>");
}

}  // namespace
