// Machine state turned into text or files for the debugger, the scripts and
// the file formats: the model name, the BASIC program in memory, the screen
// as text and as a one-frame GIF.

#include "core/basic/basic_listing.h"
#include "core/foundations/file_utils.h"
#include "core/machine/machine.h"
#include "core/machine/basic_program_listing.h"

std::string Machine::GetModelName() const { return ModelToString(static_cast<Model>(m_model)); }

Status Machine::ListBASICInMemory(BasicProgramListing& listing, bool keepEmpty,
                                  std::optional<bool> listingOption) {
  const std::string name = GetModelName();
  listing.openingLine = "--- Start " + name + " BASIC In Memory ---";
  listing.closingLine = "--- End " + name + " BASIC In Memory ---";

  BasicProgramBlock entry;
  const Status programStatus = DumpBASICArea(entry.programLines, listingOption);
  const Status variablesStatus = ReadBASICVariables(entry.variables);
  if (variablesStatus == Status::ok) {
    std::vector<BASICVariable> listed;
    if (ReadBASICVariables(listed) == Status::ok) {
      for (BASICVariable& v : listed) entry.variableLines.emplace_back(std::move(v.name), std::move(v.value));
    }
  }
  if (keepEmpty || !entry.programLines.empty() || !entry.variables.empty()) {
    listing.entries.push_back(std::move(entry));
  }
  return programStatus != Status::ok ? programStatus : variablesStatus;
}

Status Machine::SaveScreenAsText(const std::filesystem::path& path) const {
  std::vector<std::string> lines;
  ScreenToText(lines);
  std::vector<uint8_t> buffer;
  for (const std::string& line : lines) {
    buffer.insert(buffer.end(), line.begin(), line.end());
    buffer.push_back(13);
    buffer.push_back(10);
  }
  return utils::WriteFileBytes(path, buffer);
}

Status Machine::SaveScreenAsGIF(const std::filesystem::path& path, bool includeBorder, bool) {
  // A recorder of its own, so that a recording the host may be making
  // carries on untouched.
  std::unique_ptr<MachineGifRecorder> recorder = m_context.CreateGifRecorder();
  if (!recorder) return Status::unsupported;

  Status status = recorder->Begin(*this, path, 0, includeBorder);
  if (status != Status::ok) return status;
  // A frame the encoder could not add, or a file that could not be
  // completed, fails the save just as a file that could not be opened.
  status = recorder->AddFrame(*this);
  const Status finished = recorder->Finish();
  return status != Status::ok ? status : finished;
}
