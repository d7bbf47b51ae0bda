#pragma once

// The floppy controller's report of its drives, for the machine's state dump.
// The disk subsystem installs its implementation once at start-up (Install
// keeps the pointer only); until then nothing is reported.

#include <string>
#include <vector>

class FDC;

class FloppyReportLink {
 public:
  virtual ~FloppyReportLink() = default;
  // Appends the state lines of each present drive. Default: nothing.
  virtual void DumpFloppyDrives(const FDC& controller, std::vector<std::string>& lines);

  static FloppyReportLink& Get();
  static void Install(FloppyReportLink* link);
};
