// The configuration mode of a build without wxWidgets: the settings are
// changed in the database; say so.

#include "core/foundations/velvy_log.h"
#include "saver_log.h"

int RunSettingsDialog(CVelvane&, int, char*[]) {
  VelvyLog::Get().Log(1, "[CDLG] This build has no settings dialog");
  return 0;
}
