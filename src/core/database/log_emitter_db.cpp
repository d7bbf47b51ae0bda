#include "core/database/log_emitter_db.h"

VelvyLogEmitterDB::VelvyLogEmitterDB(Database& connection)
    : VelvyLogEmitter(VelvyLogEmitterType::DB), m_connection(connection) {}

VelvyLogEmitterDB::~VelvyLogEmitterDB() = default;

void VelvyLogEmitterDB::Emit(int32_t severity, const std::string& time, const std::string& text) {
  const void* handle = m_connection.Handle();
  if (m_insert && m_preparedOn != handle) m_insert.reset();
  if (!handle) return;  // no open connection: the line is lost
  if (m_connection.IsReadOnly()) return;  // a newer version's file is only read
  if (!m_insert) {
    m_insert = m_connection.PrepareSQL("INSERT INTO log VALUES(?,?,?)");
    if (!m_insert) return;  // the reason stays in the connection
    m_preparedOn = handle;
  }
  m_insert->Bind(1, severity, time, text);
  m_insert->Step();
  m_insert->Reset();
}
