// The Lua code editor: the lexer's styles with the velv module's names, the
// colours of the light and dark themes, folding from the margin and the
// line-moving keys.

#include <gtest/gtest.h>

#include <string>

#include <wx/frame.h>

#include "../gui_fixture.h"
#include "core/scripting/lua_constants.h"
#include "core/scripting/velv_module.h"
#include "media/code_editor.h"

namespace {

using namespace guitest;

class CodeEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "Code editor test", wxDefaultPosition, wxSize(500, 300));
    m_editor = new CodeEditor(m_frame);
    m_frame->Show();
    WaitForShown(m_frame);
  }
  void TearDown() override {
    CodeEditor::OverrideTheme(-1);
    m_frame->Destroy();
    RunPendingEvents();
  }
  // The style of the first character of the first occurrence of a word.
  int StyleOf(const std::string& word) {
    const int at = m_editor->GetText().Find(wxString::FromUTF8(word));
    if (at == wxNOT_FOUND) return -1;
    return m_editor->GetStyleAt(at);
  }
  void SetAndStyle(const std::string& text) {
    m_editor->SetText(wxString::FromUTF8(text));
    m_editor->Colourise(0, -1);
  }

  wxFrame* m_frame = nullptr;
  CodeEditor* m_editor = nullptr;
};

// Keywords, strings, comments, numbers, Lua library names and every kind of
// velv name get their own slots.
TEST_F(CodeEditorTest, StylesLuaAndTheModuleNames) {
  SetAndStyle(
      "-- a comment\n"
      "local s = \"text\"\n"
      "if velv.load_as and math.log then print(42) end\n"
      "x = velv.peek(0) + velv.status.ok\n"
      "tprint(hex)\n");
  EXPECT_EQ(StyleOf("-- a comment"), wxSTC_LUA_COMMENTLINE);
  EXPECT_EQ(StyleOf("local"), wxSTC_LUA_WORD);
  EXPECT_EQ(StyleOf("if "), wxSTC_LUA_WORD);
  EXPECT_EQ(StyleOf("\"text\""), wxSTC_LUA_STRING);
  EXPECT_EQ(StyleOf("42"), wxSTC_LUA_NUMBER);
  EXPECT_EQ(StyleOf("print"), wxSTC_LUA_WORD2);
  EXPECT_EQ(StyleOf("math.log"), wxSTC_LUA_WORD3);
  EXPECT_EQ(StyleOf("velv.load_as"), wxSTC_LUA_WORD5);
  EXPECT_EQ(StyleOf("velv.peek"), wxSTC_LUA_WORD5);
  EXPECT_EQ(StyleOf("tprint"), wxSTC_LUA_WORD5);
  EXPECT_EQ(StyleOf("velv.status.ok"), wxSTC_LUA_WORD6);
  EXPECT_EQ(StyleOf("x ="), wxSTC_LUA_IDENTIFIER);

  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_WORD), wxColour("BLUE"));
  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_NUMBER), wxColour("BLUE"));
  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_COMMENTLINE), wxColour("FOREST GREEN"));
  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_STRING), wxColour("BROWN"));
  EXPECT_TRUE(m_editor->StyleGetItalic(wxSTC_LUA_WORD6));
  EXPECT_TRUE(m_editor->StyleGetBold(wxSTC_LUA_OPERATOR));
}

// The module's word lists come from its own tables: every function and
// every constant, and nothing else.
TEST_F(CodeEditorTest, TakesTheModuleWordsFromTheScriptingTables) {
  const std::string& functions = CodeEditor::ModuleFunctionWords();
  std::size_t count = 0;
  for (const luaL_Reg* entry = GetVelvBindings(); entry->name != nullptr; ++entry) {
    ++count;
    EXPECT_NE((functions + " ").find(" velv." + std::string(entry->name) + " "), std::string::npos) << entry->name;
  }
  EXPECT_EQ(functions.rfind("tprint hex velv.", 0), 0u);
  std::size_t words = 0;
  for (char c : functions) words += c == ' ';
  EXPECT_EQ(words + 1, count + 2);
  const std::string& constants = CodeEditor::ModuleConstantWords();
  std::size_t constantCount = 0;
  for (const auto& [table, names] : GetLuaConstantTables()) constantCount += names.size();
  std::size_t constantWords = 0;
  for (char c : constants) constantWords += c == ' ';
  EXPECT_EQ(constantWords, constantCount);
  EXPECT_NE(constants.find(" velv.status.ok"), std::string::npos);
}

// The dark theme shows keywords in cyan and numbers in white; a language
// that does not exist leaves every style cleared.
TEST_F(CodeEditorTest, FollowsTheThemeAndRefusesUnknownLanguages) {
  CodeEditor::OverrideTheme(2);
  ASSERT_TRUE(m_editor->ApplyLanguage("Lua"));
  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_WORD), wxColour("CYAN"));
  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_NUMBER), wxColour("WHITE"));
  CodeEditor::OverrideTheme(0);
  EXPECT_FALSE(m_editor->ApplyLanguage("lua"));
  const wxColour plain = m_editor->StyleGetForeground(wxSTC_STYLE_DEFAULT);
  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_WORD), plain);
  EXPECT_FALSE(m_editor->StyleGetItalic(wxSTC_LUA_WORD6));
  EXPECT_TRUE(m_editor->ApplyLanguage("Lua"));
  EXPECT_EQ(m_editor->StyleGetForeground(wxSTC_LUA_WORD), wxColour("BLUE"));
}

// A click in the folding margin folds a header line and does nothing on
// another line.
TEST_F(CodeEditorTest, FoldsFromTheMarginOnHeaderLinesOnly) {
  SetAndStyle("function f()\n\tx = 1\n\ty = 2\nend\n");
  ASSERT_NE(m_editor->GetFoldLevel(0) & wxSTC_FOLDLEVELHEADERFLAG, 0);
  const auto click = [this](int line) {
    wxStyledTextEvent event(wxEVT_STC_MARGINCLICK, m_editor->GetId());
    event.SetEventObject(m_editor);
    event.SetMargin(1);
    event.SetPosition(m_editor->PositionFromLine(line));
    m_editor->GetEventHandler()->ProcessEvent(event);
  };
  click(1);
  EXPECT_TRUE(m_editor->GetFoldExpanded(0));
  EXPECT_TRUE(m_editor->GetLineVisible(1));
  click(0);
  EXPECT_FALSE(m_editor->GetFoldExpanded(0));
  EXPECT_FALSE(m_editor->GetLineVisible(1));
  click(0);
  EXPECT_TRUE(m_editor->GetLineVisible(2));
}

// Alt+Up moves the selected lines up by one.
TEST_F(CodeEditorTest, AltUpMovesTheSelectedLines) {
  SetAndStyle("a\nb\nc\nd\n");
  m_editor->SetSelection(m_editor->PositionFromLine(1), m_editor->GetLineEndPosition(3));
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = WXK_UP;
  key.m_altDown = true;
  key.SetEventObject(m_editor);
  m_editor->GetEventHandler()->ProcessEvent(key);
  EXPECT_EQ(m_editor->GetText(), "b\nc\nd\na\n");
}

}  // namespace
