// The "Save Memory" and "Load Memory" dialog on the real main window's
// host: what it shows for each model, refused ranges, raw and Intel HEX
// files both ways, RAM pages, and loads that fail without touching memory.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/asm_intel_hex.h"
#include "core/foundations/page_descriptor.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "../gui_fixture.h"
#include "layouts/save_memory_form.h"
#include "machine_run_thread.h"
#include "memory/save_memory_dlg.h"
#include "test_support.h"

namespace {

using namespace guitest;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 29 + seed) ^ (i >> 8));
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  velvtest::WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

Bytes ReadFile(const std::filesystem::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  return Bytes(bytes.begin(), bytes.end());
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class SaveMemory : public ::testing::Test {
 protected:
  void Open(Model model) {
    m_hex = Config::Get().DebuggerResolveInHex;
    Config::Get().DebuggerResolveInHex = false;
    StartupOptions options;
    options.machine = model;
    w = OpenMainWindow(options);
    host = w->Host();
    dir = velvtest::MakeTempDir("savemem");
    // Loads overwrite the machine's stack: it must not run meanwhile.
    SetPaused(true);
  }
  void SetPaused(bool paused) {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(paused);
  }
  void TearDown() override {
    if (w != nullptr) CloseMainWindow(w);
    Config::Get().DebuggerResolveInHex = m_hex;
  }

  // Shows the dialog modally and runs the steps inside its loop under a
  // dialog script; true when the dialog ended itself.
  bool Run(bool save, const std::function<void(SaveMemoryDlg&, DialogScript&)>& steps) {
    SaveMemoryDlg dialog(w, host, save);
    bool ended = false;
    wxTheApp->CallAfter([&] {
      {
        DialogScript script;
        steps(dialog, script);
        EXPECT_TRUE(script.AllAnswered());
      }
      ended = !dialog.IsModal();
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    dialog.ShowModal();
    return ended;
  }

  static void SetField(wxDialog& dialog, int id, const char* text) {
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    ASSERT_NE(field, nullptr);
    field->ChangeValue(text);
  }
  static void SelectArea(wxDialog& dialog, int area) {
    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(SaveMemoryForm::kAreaChoiceId));
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(area);
    wxCommandEvent event(wxEVT_CHOICE, SaveMemoryForm::kAreaChoiceId);
    event.SetInt(area);
    event.SetEventObject(choice);
    dialog.GetEventHandler()->ProcessEvent(event);
  }
  static void Click(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(event);
  }
  static wxString Field(wxDialog& dialog, int id) {
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    return field != nullptr ? field->GetValue() : wxString("<none>");
  }

  // Saves an area to a file through the dialog; true when it closed.
  bool Save(const std::string& file, int area, const char* start, const char* length) {
    return Run(true, [&](SaveMemoryDlg& d, DialogScript& script) {
      SelectArea(d, area);
      if (start) SetField(d, SaveMemoryForm::kStartFieldId, start);
      if (length) SetField(d, SaveMemoryForm::kLengthFieldId, length);
      script.ExpectFile("Save Memory - ", (dir / file).string());
      Click(d, wxID_SAVE);
    });
  }
  // Loads a file into an area; true when the dialog closed.
  bool Load(const std::string& file, int area, const char* start, bool hexStart = true) {
    return Run(false, [&](SaveMemoryDlg& d, DialogScript& script) {
      SelectArea(d, area);
      if (start) SetField(d, SaveMemoryForm::kStartFieldId, start);
      dynamic_cast<wxCheckBox*>(d.FindWindow(SaveMemoryForm::kHexStartBoxId))->SetValue(hexStart);
      script.ExpectFile("Load Memory", (dir / file).string());
      Click(d, SaveMemoryForm::kLoadButtonId);
    });
  }

  Bytes Memory(uint16_t address, size_t count) {
    HostGuard guard(*w->Runner());
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(guard.Host().GetMachine()->ReadByte(static_cast<uint16_t>(address + i)));
    return bytes;
  }
  void Poke(uint16_t address, const Bytes& bytes) {
    HostGuard guard(*w->Runner());
    for (size_t i = 0; i < bytes.size(); ++i) guard.Host().GetMachine()->WriteByte(static_cast<uint16_t>(address + i), bytes[i]);
  }
  Bytes Page(uint8_t page) {
    HostGuard guard(*w->Runner());
    Bytes bytes;
    for (uint32_t offset = 0; offset < 0x4000; ++offset) {
      PageDescriptor where{static_cast<uint16_t>(0xC000 + offset), static_cast<RAMPage>(page), ROMType::any};
      bytes.push_back(guard.Host().GetMachine()->Memory().PeekMemory(where));
    }
    return bytes;
  }

  MainWin* w = nullptr;
  HostHandle host;
  std::filesystem::path dir;

 private:
  bool m_hex = false;
};

TEST_F(SaveMemory, On48KShowsTheRangeAndRefusesBadOnes) {
  Open(Model::spectrum_48k);
  {
    // The menu command shows the dialog modally, and the machine stands
    // still only while it is open.
    DialogScript script;
    script.Expect("Save Memory", wxID_CANCEL);
    PostCommand(w, 1011);
    script.Expect("Load Memory", wxID_CANCEL);
    PostCommand(w, 1006);
    EXPECT_TRUE(script.AllAnswered());
  }
  SetPaused(false);
  {
    SaveMemoryDlg dialog(w, host, true);
    EXPECT_TRUE(HostLock(host).Host().IsPaused());
    EXPECT_EQ(dialog.GetTitle(), "Save Memory");
    EXPECT_EQ(dialog.GetRangeText(), "0 - 65535");
    EXPECT_EQ(Field(dialog, SaveMemoryForm::kStartFieldId), "0");
    EXPECT_EQ(Field(dialog, SaveMemoryForm::kLengthFieldId), "65536");
    EXPECT_FALSE(dialog.IsPagedRAMShown());
    EXPECT_FALSE(dialog.IsAreaChoiceShown());
    EXPECT_FALSE(dialog.FindWindow(SaveMemoryForm::kLoadButtonId)->IsShown());
    EXPECT_FALSE(dialog.FindWindow(SaveMemoryForm::kHexStartBoxId)->IsShown());
  }
  EXPECT_FALSE(HostLock(host).Host().IsPaused());
  SetPaused(true);
  Config::Get().DebuggerResolveInHex = true;
  {
    SaveMemoryDlg dialog(w, host, false);
    EXPECT_EQ(dialog.GetRangeText(), "$0000 - $FFFF");
    EXPECT_EQ(Field(dialog, SaveMemoryForm::kStartFieldId), "$0000");
    EXPECT_EQ(Field(dialog, SaveMemoryForm::kLengthFieldId), "$00010000");
    EXPECT_FALSE(dialog.FindWindow(SaveMemoryForm::kLengthFieldId)->IsShown());
    EXPECT_FALSE(dialog.FindWindow(wxID_SAVE)->IsShown());
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(SaveMemoryForm::kHexStartBoxId));
    EXPECT_TRUE(box->IsShown() && box->GetValue());
  }
  Config::Get().DebuggerResolveInHex = false;

  struct Refusal {
    const char* start;
    const char* length;
    const char* message;
  };
  const Refusal refusals[] = {
      {"0", "0", "Invalid length value"},
      {"0", "65537", "Invalid length value"},
      {"65536", "1", "Invalid start address"},
      {"nonsense)", "1", ""},  // the evaluator's own text
  };
  for (const Refusal& r : refusals) {
    const bool ended = Run(true, [&](SaveMemoryDlg& d, DialogScript& script) {
      SetField(d, SaveMemoryForm::kStartFieldId, r.start);
      SetField(d, SaveMemoryForm::kLengthFieldId, r.length);
      script.Expect(r.message, wxID_OK);
      Click(d, wxID_SAVE);
      ASSERT_EQ(script.Shown().size(), 1u) << r.start;
      if (*r.message == '\0') {
        EXPECT_FALSE(script.Shown()[0].empty());
      }
    });
    EXPECT_FALSE(ended) << r.start << " " << r.length;
  }

  // Start 65535, length 2: the bytes at 0xFFFF and 0x0000 in that order.
  Poke(0xFFFF, {0x5A});
  ASSERT_TRUE(Save("wrap.bin", 0, "65535", "2"));
  EXPECT_EQ(ReadFile(dir / "wrap.bin"), (Bytes{0x5A, Memory(0, 1)[0]}));
  // The size in the file dialog's title; a cancelled save closes the dialog.
  EXPECT_TRUE(Run(true, [&](SaveMemoryDlg& d, DialogScript& script) {
    SetField(d, SaveMemoryForm::kStartFieldId, "16384");
    SetField(d, SaveMemoryForm::kLengthFieldId, "49152");
    script.Expect("Save Memory - 49152 bytes", wxID_CANCEL);
    Click(d, wxID_SAVE);
  }));
  // A file that cannot be written keeps the dialog open.
  EXPECT_FALSE(Run(true, [&](SaveMemoryDlg& d, DialogScript& script) {
    script.ExpectFile("Save Memory - ", "/dev/full");
    script.Expect("Unable to write memory to file:\n\n/dev/full\n\r\n\rError while saving file", wxID_OK);
    Click(d, wxID_SAVE);
  }));
}

TEST_F(SaveMemory, On16KTheRangeEndsAt32767) {
  Open(Model::spectrum_16k);
  SaveMemoryDlg dialog(w, host, true);
  EXPECT_EQ(dialog.GetRangeText(), "0 - 32767");
  EXPECT_EQ(Field(dialog, SaveMemoryForm::kLengthFieldId), "32768");
  EXPECT_FALSE(dialog.IsAreaChoiceShown());
}

TEST_F(SaveMemory, LoadsRawAndIntelHexIntoAddressableMemory) {
  Open(Model::spectrum_48k);
  EditCounter edits(*host);
  const Bytes rom = Memory(0, 0x4000);

  // 70000 raw bytes from 0x4000: the ROM keeps its bytes and the last 4464
  // land on 0x4000 again.
  const Bytes big = Pattern(70000, 5);
  WriteFile(dir / "big.bin", big);
  ASSERT_TRUE(Load("big.bin", 0, "16384"));
  EXPECT_EQ(Memory(0, 0x4000), rom);
  EXPECT_EQ(Memory(0x4000, 4464), Bytes(big.begin() + 65536, big.end()));
  EXPECT_EQ(Memory(0x4000 + 4464, 100), Bytes(big.begin() + 4464, big.begin() + 4564));
  EXPECT_EQ(edits.Count(), 1);

  // A first record at 0x8000 (two records of 16 bytes, at 0x8000 and
  // 0x8010): from 0x8000 with the box ticked, from the field without it.
  // The upper-case extension counts.
  const Bytes data = Pattern(32, 11);
  {
    const std::string first = intel_hex::EncodeIntelHexText(memview(data.data(), 16), 0x8000);
    const std::string second = intel_hex::EncodeIntelHexText(memview(data.data() + 16, 16), 0x8010);
    WriteFile(dir / "at8000.HEX", Text(first.substr(0, first.size() - 12) + second));
  }
  Poke(0x8000, Bytes(32, 0));
  Poke(30000, Bytes(32, 0));
  ASSERT_TRUE(Load("at8000.HEX", 0, "30000", true));
  EXPECT_EQ(Memory(0x8000, 32), data);
  EXPECT_EQ(Memory(30000, 32), Bytes(32, 0));
  Poke(0x8000, Bytes(32, 0));
  ASSERT_TRUE(Load("at8000.HEX", 0, "30000", false));
  EXPECT_EQ(Memory(30000, 32), data);
  EXPECT_EQ(Memory(0x8000, 32), Bytes(32, 0));

  // The same text under a name ending .hex.bin is raw bytes.
  WriteFile(dir / "text.hex.bin", ReadFile(dir / "at8000.HEX"));
  ASSERT_TRUE(Load("text.hex.bin", 0, "40000"));
  EXPECT_EQ(Memory(40000, 3), Text(":10"));

  // Records with a gap are refused, and nothing is written.
  const int before = edits.Count();
  Poke(0x8000, Bytes(4, 0));
  WriteFile(dir / "gap.hex", Text(":0280000001027B\n:02900000030467\n:00000001FF\n"));
  EXPECT_FALSE(Run(false, [&](SaveMemoryDlg& d, DialogScript& script) {
    script.ExpectFile("Load Memory", (dir / "gap.hex").string());
    script.Expect("Unable to decode the file as Intel hex: " + (dir / "gap.hex").string() + " (Malformed)",
                  wxID_OK);
    Click(d, SaveMemoryForm::kLoadButtonId);
  }));
  EXPECT_EQ(Memory(0x8000, 4), Bytes(4, 0));
  // A file that cannot be read changes nothing either; a cancelled file
  // dialog leaves the dialog open.
  EXPECT_FALSE(Run(false, [&](SaveMemoryDlg& d, DialogScript& script) {
    const std::string missing = (dir / "missing.bin").string();
    script.ExpectFile("Load Memory", missing);
    script.Expect("Unable to load memory from file:\n\n" + missing + "\n\r\n\rNot found", wxID_OK);
    Click(d, SaveMemoryForm::kLoadButtonId);
    script.Expect("Load Memory", wxID_CANCEL);
    Click(d, SaveMemoryForm::kLoadButtonId);
  }));
  EXPECT_EQ(Memory(0x8000, 4), Bytes(4, 0));
  // An empty file writes nothing and tells nobody, and the dialog closes.
  WriteFile(dir / "empty.bin", {});
  EXPECT_TRUE(Load("empty.bin", 0, "32768"));
  EXPECT_EQ(edits.Count(), before);
}

TEST_F(SaveMemory, RAMPagesAndIntelHexRoundTripsOn128K) {
  Open(Model::spectrum_128k);
  {
    Config::Get().DebuggerResolveInHex = true;
    SaveMemoryDlg dialog(w, host, true);
    EXPECT_TRUE(dialog.IsPagedRAMShown());
    EXPECT_EQ(dialog.GetPagedRAMText(), "$C000");
    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(SaveMemoryForm::kAreaChoiceId));
    ASSERT_EQ(choice->GetCount(), 10u);
    EXPECT_EQ(choice->GetString(1), "All RAM pages");
    EXPECT_EQ(choice->GetString(9), "RAM Page 7");
    SelectArea(dialog, 3);
    EXPECT_FALSE(dialog.FindWindow(SaveMemoryForm::kStartFieldId)->IsEnabled());
    SelectArea(dialog, 0);
    EXPECT_TRUE(dialog.FindWindow(SaveMemoryForm::kStartFieldId)->IsEnabled());
    Config::Get().DebuggerResolveInHex = false;
  }
  // 100 bytes into RAM page 3: its first 100 bytes only.
  const Bytes page3 = Page(3);
  const Bytes page4 = Page(4);
  WriteFile(dir / "hundred.bin", Bytes(100, 0xE7));
  ASSERT_TRUE(Load("hundred.bin", 2 + 3, nullptr));
  Bytes expected = page3;
  std::fill(expected.begin(), expected.begin() + 100, 0xE7);
  EXPECT_EQ(Page(3), expected);
  EXPECT_EQ(Page(4), page4);

  // All RAM pages to Intel HEX and back: addresses from 0, wrapping at
  // 64 KB, and 131072 bytes of data read back from the longer text.
  std::vector<Bytes> pages;
  for (uint8_t page = 0; page < 8; ++page) pages.push_back(Page(page));
  ASSERT_TRUE(Save("all.hex", 1, nullptr, nullptr));
  ASSERT_TRUE(Save("all.bin", 1, nullptr, nullptr));
  const Bytes raw = ReadFile(dir / "all.bin");
  ASSERT_EQ(raw.size(), 0x20000u);
  EXPECT_TRUE(std::equal(pages[0].begin(), pages[0].end(), raw.begin()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadFile(dir / "all.hex").data()), 9), ":20000000");
  WriteFile(dir / "zero.bin", Bytes(0x20000, 0));
  ASSERT_TRUE(Load("zero.bin", 1, nullptr));
  EXPECT_EQ(Page(7), Bytes(0x4000, 0));
  ASSERT_TRUE(Load("all.hex", 1, nullptr));
  for (uint8_t page = 0; page < 8; ++page) EXPECT_EQ(Page(page), pages[page]) << int(page);

  // Addressable memory from 0x6000 to the top and back.
  const Bytes top = Memory(0x6000, 0xA000);
  ASSERT_TRUE(Save("top.hex", 0, "$6000", "$A000"));
  Poke(0x6000, Bytes(0xA000, 0x55));
  ASSERT_TRUE(Load("top.hex", 0, "0"));
  EXPECT_EQ(Memory(0x6000, 0xA000), top);
}

TEST(SaveMemoryWithoutMachine, DisablesWhatNeedsOne) {
  MachineHost host;
  SaveMemoryDlg dialog(nullptr, HostHandle(host), false);
  EXPECT_EQ(dialog.GetRangeText(), Config::Get().DebuggerResolveInHex ? "$0000 - $0000" : "0 - 0");
  EXPECT_FALSE(dialog.FindWindow(SaveMemoryForm::kLoadButtonId)->IsEnabled());
  EXPECT_FALSE(dialog.FindWindow(SaveMemoryForm::kStartFieldId)->IsEnabled());
  EXPECT_FALSE(dialog.FindWindow(SaveMemoryForm::kSymbolButtonId)->IsEnabled());
  // A click that gets through anyway does nothing.
  wxCommandEvent event(wxEVT_BUTTON, SaveMemoryForm::kLoadButtonId);
  dialog.GetEventHandler()->ProcessEvent(event);
}

}  // namespace
