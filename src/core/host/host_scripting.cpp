// The host's script engine: created with the host, resumed by every tick,
// running script files and snippets; the scripts' test harness.

#include <string_view>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_scripting.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "core/scripting/test_harness.h"

void HostPartDeleter::operator()(LuaInterface* lua) const { delete lua; }

void HostPartDeleter::operator()(TestHarness* harness) const { delete harness; }

HostScripting::HostScripting(MachineHost& host) : m_host(host) {}

HostScripting::~HostScripting() = default;

void HostScripting::CreateLuaInterface() { m_lua.reset(LuaInterface::Create(&m_host).release()); }

void HostScripting::Close() {
  m_scriptPath.clear();
  m_lua.reset();
}

int32_t HostScripting::TestHarnessLevel() const {
  return m_testHarness ? static_cast<int32_t>(m_testHarness->GetLevel()) : 0;
}

void HostScripting::EndTestHarness() { m_testHarness.reset(); }

TestHarness& HostScripting::EnsureTestHarness() {
  if (!m_testHarness) m_testHarness.reset(new TestHarness());
  return *m_testHarness;
}

void HostScripting::ResumeScript(int64_t now) {
  if (m_lua) m_lua->ResumeScript(now);
}

Status HostScripting::RunScriptFile(const std::shared_ptr<DataSource>& source) {
  m_scriptPath = source->GetPath();
  EndTestHarness();
  if (!m_lua) return Status::script_error;
  bool ran = false;
  if (source->GetKind() == DataSourceKind::File) {
    ran = m_lua->RunScript(source->GetPath());
  } else {
    // A member of an archive (or bytes in memory) has no file of its own to
    // run: run the bytes that were read, under the name the user sees.
    if (source->GetData().empty()) {
      const Status read = source->Load(MachineHost::kMaxLoadSize);
      if (read != Status::ok) {
        VelvyLog::Get().Log(2, "[HOST] Unable to read the script " + source->GetDisplayPath() +
                                   " (" + StatusToString(read) + ")");
        return Status::script_error;
      }
    }
    const std::vector<uint8_t>& bytes = source->GetData();
    ran = m_lua->RunScriptData(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        source->GetDisplayPath());
  }
  if (ran) return Status::ok;
  const LuaState* state = m_lua->GetState();
  return state != nullptr && state->WasInterrupted() ? Status::cancelled : Status::script_error;
}

Status HostScripting::RunSnippet(uint32_t index, bool reportErrors) {
  if (index >= kSnippetCount) {
    m_host.AddMessageForUser("RunSnippet - snippet out of range: " + std::to_string(index),
                      MessageStyle::warning, 0);
    return Status::bad_param;
  }
  LuaState* state = m_lua ? m_lua->GetState() : nullptr;
  if (state) {
    // A copy: the snippet may replace the stored snippets while it runs.
    const std::string code = Config::Get().snippets.slots[index].code;
    const int status = state->RunBuffer(code);
    if (status == LUA_OK || status == LUA_YIELD) return Status::ok;
  }
  if (reportErrors) {
    m_host.AddMessageForUser("Error while executing snippet: " + (state ? state->GetErrorText() : ""),
                      MessageStyle::warning, 0);
  }
  return Status::script_error;
}
