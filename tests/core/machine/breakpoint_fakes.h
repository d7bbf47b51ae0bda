#pragma once

// Fakes of the debugger services the breakpoints, exports and state dump
// call: an evaluator that knows a few registers, a script runner the test
// supplies, the user message queue and a symbol table.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundations/evaluator.h"
#include "machine_fixture.h"

namespace machinetest {

class FakeEvaluator : public utils::Evaluator {
 public:
  std::map<std::string, int64_t, std::less<>> values;

 protected:
  bool ResolveIdentifier(std::string_view identifier, int64_t& value) override {
    auto it = values.find(identifier);
    if (it == values.end()) return false;
    value = it->second;
    return true;
  }
};

// The host's debugger services; also records notifications (FakeHostLink).
class FakeDebugLink : public machinetest::FakeHostLink {
 public:
  utils::Evaluator& GetEvaluator() override { return evaluator; }
  void ExpandText(std::string& text) override {
    if (expand) expand(text);
  }
  int32_t RunScript(const std::string& code) override {
    scripts.push_back(code);
    runningDepthSeen.push_back(snippetDepth);
    return script ? script(code) : 0;
  }
  std::string GetSnippetCode(uint32_t slot) override {
    const auto found = snippets.find(slot);
    return found == snippets.end() ? std::string() : found->second;
  }
  void BeginSnippet() override { ++snippetDepth; }
  void EndSnippet() override { --snippetDepth; }
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t seconds) override {
    messages.push_back(text);
    lastStyle = style;
    lastSeconds = seconds;
  }
  bool FindSymbol(const PageDescriptor& where, std::string& name) override {
    for (const auto& [key, symbol] : symbols) {
      if (key == where) {
        name = symbol;
        return true;
      }
    }
    return false;
  }
  std::unique_ptr<MachineGifRecorder> CreateGifRecorder() override {
    return makeRecorder ? makeRecorder() : nullptr;
  }

  FakeEvaluator evaluator;
  std::function<void(std::string&)> expand;
  std::function<int32_t(const std::string&)> script;
  std::function<std::unique_ptr<MachineGifRecorder>()> makeRecorder;
  std::map<uint32_t, std::string> snippets;  // the user's snippets by slot
  std::vector<std::string> scripts;
  std::vector<int> runningDepthSeen;
  std::vector<std::string> messages;
  std::vector<std::pair<PageDescriptor, std::string>> symbols;
  MessageStyle lastStyle = MessageStyle::error;
  uint32_t lastSeconds = 99;
  int snippetDepth = 0;
};

}  // namespace machinetest
