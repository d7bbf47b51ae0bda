#pragma once

// Log lines of the saver on the standard error stream ("time text").

#include "core/foundations/velvy_log.h"

class CVelvane;

class SaverLogEmitterStdErr : public VelvyLogEmitter {
 public:
  SaverLogEmitterStdErr() : VelvyLogEmitter(VelvyLogEmitterType::StdOut) {}
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;
};

// The configuration mode: the settings dialog; the exit status.
int RunSettingsDialog(CVelvane& app, int argc, char* argv[]);
