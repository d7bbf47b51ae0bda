#pragma once

// The common root of every snapshot reader and writer: the host whose
// machine the object reads into or writes from, and the object's format.

#include "core/foundations/file_types.h"

class MachineHost;

class SnapshotBase {
 public:
  SnapshotBase(MachineHost* host, FileType type) : m_host(host), m_fileType(type) {}
  virtual ~SnapshotBase() = default;

  SnapshotBase(const SnapshotBase&) = delete;
  SnapshotBase& operator=(const SnapshotBase&) = delete;

  // The host outlives the object; it may be null for a machine-less test.
  MachineHost* GetHost() const { return m_host; }
  FileType GetFileType() const { return m_fileType; }

 protected:
  MachineHost* m_host = nullptr;  // not owned
  FileType m_fileType = FileType::none;
};
