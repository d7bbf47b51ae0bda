// The host's script engine: created with the host, resumed by every tick,
// running script files and snippets.

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"

void HostPartDeleter::operator()(LuaInterface* lua) const { delete lua; }

void MachineHost::CreateLuaInterface() { m_lua.reset(LuaInterface::Create(this).release()); }

void MachineHost::ResumeScript(int64_t now) {
  if (m_lua) m_lua->ResumeScript(now);
}

bool MachineHost::RunScriptFile(const std::shared_ptr<DataSource>& source) {
  if (!m_lua || !source) return false;
  // An archive member has been read already and has no file of its own.
  if (source->GetKind() == DataSourceKind::ArchiveMember || source->GetKind() == DataSourceKind::Memory) {
    return m_lua->RunScriptBytes(source->GetData(), source->GetDisplayPath());
  }
  return m_lua->RunScript(source->GetPath());
}

Status MachineHost::RunSnippet(uint32_t index, bool reportErrors) {
  if (index >= 10) {
    AddMessageForUser("RunSnippet - snippet out of range: " + std::to_string(index),
                      MessageStyle::warning, 0);
    return Status::bad_param;
  }
  if (!m_lua) return Status::script_error;
  LuaState& state = *m_lua->GetState();
  if (state.RunBuffer(Config::Get().snippets.slots[index].code) < LUA_ERRRUN) return Status::ok;
  if (reportErrors) {
    AddMessageForUser("Error while executing snippet: " + state.GetErrorText(), MessageStyle::warning,
                      0);
  }
  return Status::script_error;
}
