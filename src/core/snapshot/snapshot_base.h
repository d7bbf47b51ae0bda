#pragma once

// The common root of every snapshot reader and writer: the context of the
// owner whose machine the object reads into or writes from, and the
// object's format.

#include "core/foundations/file_types.h"
#include "core/machine/machine_context.h"

class SnapshotBase {
 public:
  SnapshotBase(MachineContext& context, FileType type) : m_context(context), m_fileType(type) {}
  virtual ~SnapshotBase() = default;

  SnapshotBase(const SnapshotBase&) = delete;
  SnapshotBase& operator=(const SnapshotBase&) = delete;

  // The owner outlives the object.
  MachineContext& GetContext() const { return m_context; }
  FileType GetFileType() const { return m_fileType; }

 protected:
  MachineContext& m_context;  // not owned
  FileType m_fileType = FileType::none;
};
