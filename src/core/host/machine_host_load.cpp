// The load pipeline: archive resolution, type check, dispatch by file class,
// recent lists and per-file peripherals.

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/foundations/zip.h"
#include "core/host/host_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/peripherals/controller_profiles.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "core/tape/tape_deck.h"

namespace {

// The name whose extension decides the type: the member's for an archive
// member, else the last component of the path.
std::filesystem::path FileNameOf(const DataSource& source) {
  if (!source.GetMember().empty()) return std::filesystem::path(source.GetMember());
  return source.GetPath().filename();
}

}  // namespace

RecentList& RecentListForClass(FileClass fileClass) {
  Config& config = Config::Get();
  switch (fileClass) {
    case FileClass::snapshot: return config.recent_snapshots;
    case FileClass::tape: return config.recent_tapes;
    case FileClass::mdrv: return config.recent_microdrives;
    case FileClass::disk: return config.recent_disks;
    case FileClass::poke: return config.recent_pokes;
    case FileClass::assembly: return config.recent_sources;
    case FileClass::screenshot: return config.recent_screenshots;
    default: return config.recent_scripts;
  }
}

std::filesystem::path RecentPathForm(const std::filesystem::path& path) {
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) return path;
  if (!full.has_filename()) return full.lexically_normal();
  // The folder as the system names it; the file keeps its own name (a
  // link to a file says what the file is), as the console's loads do.
  std::filesystem::path folder = std::filesystem::canonical(full.parent_path(), ec);
  if (ec) return full.lexically_normal();
  return folder / full.filename();
}

void AddRecentFile(const std::filesystem::path& path) {
  const FileClass fileClass = FileTypeToClass(FileTypeFromPath(path));
  if (fileClass == FileClass::unknown) return;
  RecentListForClass(fileClass).Add(RecentPathForm(path));
}

Status MachineHost::ChooseArchiveMember(const std::filesystem::path& archive, std::string& member,
                                        FileType& type, std::string* tooLarge,
                                        const InterruptFlag* interrupt) {
  member.clear();
  type = FileType::none;
  if (tooLarge) tooLarge->clear();
  CZip zip(archive);
  if (!zip.IsOpen()) return Status::error_opening_file;
  uint64_t largeCount = 0;
  std::string firstLarge;
  uint32_t walked = 0;
  for (int rc = zip.GoToFirstFile(); rc == UNZ_OK; rc = zip.GoToNextFile()) {
    // An archive may list hundreds of thousands of members.
    if ((++walked & 0x3FF) == 0 && interrupt != nullptr && *interrupt != 0) {
      zip.Close();
      return Status::cancelled;
    }
    if (zip.GetCurrentFileInfo() != UNZ_OK) break;
    const FileType memberType = FileTypeFromPath(std::filesystem::path(zip.Name()));
    const FileClass memberClass = FileTypeToClass(memberType);
    if (memberType == FileType::none || memberClass == FileClass::archive ||
        memberClass == FileClass::unknown) {
      continue;
    }
    if (zip.Info().uncompressed_size > kMaxLoadSize) {
      if (largeCount++ == 0) {
        firstLarge = "its " + FileTypeDescription(memberType) + " \"" + zip.Name() + "\" is " +
                     std::to_string(zip.Info().uncompressed_size) + " bytes";
      }
      continue;
    }
    member = zip.Name();
    type = memberType;
    break;
  }
  zip.Close();
  if (member.empty() && largeCount > 0 && tooLarge) {
    *tooLarge = firstLarge +
                (largeCount > 1 ? " (and " + std::to_string(largeCount - 1) +
                                      (largeCount > 2 ? " more supported files are" : " more supported file is") +
                                      " as large)"
                                : std::string()) +
                ", more than the " + std::to_string(kMaxLoadSize) + " bytes a load reads";
  }
  return member.empty() ? Status::unsupported : Status::ok;
}

bool MachineHost::PicksScriptFromArchive(const std::filesystem::path& path, std::string& member) {
  member.clear();
  DataSource source;
  source.SetPath(path);
  if (!source.GetMember().empty() || !IsZipPath(source.GetPath())) return false;
  std::string chosen;
  FileType type = FileType::none;
  if (ChooseArchiveMember(source.GetPath(), chosen, type) != Status::ok) return false;
  if (FileTypeToClass(type) != FileClass::script) return false;
  member = chosen;
  return true;
}

void MachineHost::SetInterruptFlag(const InterruptFlag* flag) {
  m_interrupt = flag;
  if (LuaInterface* lua = m_scripting.GetLuaInterface()) {
    if (LuaState* state = lua->GetState()) state->SetInterruptFlag(flag);
  }
}

Status MachineHost::LoadFile(const std::filesystem::path& path, bool addToRecent) {
  auto source = std::make_shared<DataSource>();
  source->SetPath(path);
  return LoadDataSource(std::move(source), addToRecent);
}

Status MachineHost::LoadDataSource(std::shared_ptr<DataSource> source, bool addToRecent) {
  m_lastLoadClass = FileClass::unknown;
  m_loadMessages.clear();
  if (m_machineChangesProhibited != 0) {
    m_lastLoadStatus = Status::prohibited;
    LogHost(MessageStyle::warning,
            "A machine change has been prevented - probably an attempt to change the current "
            "machine in a snippet run by a breakpoint");
    return m_lastLoadStatus;
  }
  if (!source) {
    m_lastLoadStatus = Status::bad_param;
  } else {
    m_lastLoadStatus = LoadResolvingArchive(source, addToRecent);
    m_lastLoadPath = source->GetPath().empty()
                         ? std::filesystem::path()
                         : std::filesystem::path(source->GetDisplayPath());
  }
  NotifyObservers(ObserverEvent::FileLoaded, static_cast<int32_t>(m_lastLoadStatus));
  return m_lastLoadStatus;
}

Status MachineHost::LoadResolvingArchive(const std::shared_ptr<DataSource>& source,
                                         bool addToRecent) {
  if (source->GetPath().empty()) return Status::bad_param;
  if (source->GetKind() == DataSourceKind::Memory && source->GetData().empty()) {
    return Status::malformed;
  }

  const std::string display = source->GetDisplayPath();
  FileType type = FileType::none;
  FileClass fileClass = FileClass::unknown;

  // A folder, a device or a pipe under a media name is refused before it is
  // opened: a pipe would keep the load waiting, a device never ends.
  if (source->GetKind() != DataSourceKind::Memory && utils::IsNonRegularFile(source->GetPath())) {
    AddLoadMessage("Unable to load " + display + " (not a regular file)", MessageStyle::error);
    return Status::not_a_file;
  }

  // A file whose bytes are a ZIP archive is opened as the archive it is,
  // whatever its name says (a .p renamed from a .zip). Its members' paths
  // cannot take the archive.zip:member form: the recent list keeps the
  // archive.
  const bool zipNamed = source->GetMember().empty() && IsZipPath(source->GetPath());
  const bool zipInside = !zipNamed && source->GetMember().empty() &&
                         source->GetKind() == DataSourceKind::File && IsZipArchiveFile(source->GetPath());
  const std::filesystem::path archivePath = source->GetPath();
  if (zipNamed || zipInside) {
    std::string chosen;
    std::string tooLarge;
    const Status walk = ChooseArchiveMember(source->GetPath(), chosen, type, &tooLarge, m_interrupt);
    if (walk == Status::error_opening_file) {
      std::error_code missing;
      if (!std::filesystem::exists(source->GetPath(), missing)) {
        AddLoadMessage("Unable to load " + display + " (" + StatusToString(Status::not_found) + ")",
                       MessageStyle::error);
        return Status::not_found;
      }
      LogHost(MessageStyle::error,
              "Unable to open the .zip file " + display + ": it is no ZIP archive, or a damaged one");
      return Status::error_opening_file;
    }
    if (walk == Status::cancelled) {
      AddLoadMessage("Stopped " + display + ": the program was asked to end", MessageStyle::warning);
      return Status::cancelled;
    }
    fileClass = FileTypeToClass(type);
    if (chosen.empty() && !tooLarge.empty()) {
      LogHost(MessageStyle::error,
              "No file within .zip file " + display + " can be loaded: " + tooLarge);
      return Status::too_big;
    }
    if (chosen.empty()) {
      LogHost(MessageStyle::error, "No supported file found within .zip file: " + display);
      return Status::unsupported;
    }
    if (fileClass == FileClass::script && !m_scripting.AreArchiveScriptsAllowed()) {
      LogHost(MessageStyle::error, "Not running the script " + chosen + " found inside " + display +
                                       ": a script is run from an archive only when named (" +
                                       display + ":" + chosen + ")");
      return Status::prohibited;
    }
    if (zipInside) {
      source->SetArchiveMember(source->GetPath(), chosen);
    } else {
      std::string memberPath = source->GetPath().string();
      AppendArchiveSeparator(memberPath);
      source->SetPath(std::filesystem::path(memberPath + chosen));
      if (source->GetMember() != chosen) {
        // A name the path form cannot carry: keep the member as it is.
        source->SetMember(chosen);
      }
    }
  } else {
    type = FileTypeFromPath(FileNameOf(*source));
    fileClass = FileTypeToClass(type);
    if (fileClass == FileClass::unknown) {
      LogHost(MessageStyle::error, "Not a supported file: " + display);
      return Status::unsupported;
    }
  }

  source->SetFileType(type);
  const Status status = LoadSupportedFile(source, fileClass);

  // Loading another kind of medium stops the tape. A script is not a
  // medium: whatever it loaded itself (a tape it started) is left playing.
  if (fileClass != FileClass::tape && fileClass != FileClass::assembly &&
      fileClass != FileClass::script && m_media.GetTapeDeck()) {
    m_media.GetTapeDeck()->Stop();
  }

  const std::filesystem::path recentPath =
      RecentPathForm(zipInside ? archivePath : std::filesystem::path(source->GetDisplayPath()));
  if (status == Status::ok || status == Status::script_error ||
      fileClass == FileClass::assembly) {
    if (addToRecent) RecentListForClass(fileClass).Add(recentPath);
    if (type != FileType::wav) AddPeripheralsForFile(source);
  } else if (addToRecent && status != Status::recording_in_progress &&
             status != Status::device_busy && status != Status::prohibited &&
             status != Status::cancelled) {
    // A file that failed leaves the list; one refused for the moment, or
    // whose load the program's end cut short, stays.
    RecentListForClass(fileClass).Remove(recentPath);
  }
  return status;
}

Status MachineHost::LoadSupportedFile(const std::shared_ptr<DataSource>& source,
                                      FileClass fileClass) {
  m_lastLoadClass = fileClass;
  const std::string display = source->GetDisplayPath();
  AddLoadMessage("Loading " + display);
  ScopedTimer timer("Loading \"" + display + "\"");
  const Status status = LoadByFileClass(source, fileClass);
  if (status == Status::cancelled) {
    // Cut short because the program was asked to end: nothing is wrong
    // with the file.
    timer.Stop();
    AddLoadMessage("Stopped " + display + ": the program was asked to end", MessageStyle::warning);
  } else if (status != Status::ok) {
    timer.Stop();  // a failed load reports no time
    AddLoadMessage("Unable to load " + display + " (" + StatusToString(status) + ")",
                   MessageStyle::error);
  } else {
    timer.StopAndReport();
  }
  return status;
}

Status MachineHost::LoadByFileClass(const std::shared_ptr<DataSource>& source,
                                    FileClass fileClass) {
  // A snapshot is judged whole before anything of the host changes: one
  // refused leaves the machine, the reader of the last snapshot and a
  // recording in progress as they were.
  HostPart<SnapshotReader> decoded;
  if (fileClass == FileClass::snapshot || fileClass == FileClass::screenshot) {
    const Status read = source->Load(kMaxLoadSize);
    if (read != Status::ok) return read;
    Status status = Status::unsupported;
    decoded = m_media.DecodeSnapshotReader(source, status);
    if (status != Status::ok) return status;
  }

  m_media.DropSnapshotReader();
  m_debugger.ClearProgramSymbols();
  if (m_recording.IsInputRecording()) {
    m_recording.StopInputRecording();
    LogHost(MessageStyle::info,
            "Stopping the RZX recording in progress due to a supported file being loaded");
  }

  switch (fileClass) {
    case FileClass::snapshot:
    case FileClass::screenshot:
      return m_media.LoadSnapshot(std::move(decoded), source, fileClass);
    case FileClass::tape: {
      const Status status = m_media.LoadTape(source);
      if (status == Status::ok) m_debugger.LoadCompanionSymbols(source);
      return status;
    }
    case FileClass::mdrv:
      return m_media.LoadMicrodriveCartridge(source);
    case FileClass::disk:
      return m_media.LoadDiskImage(source);
    case FileClass::poke:
      return m_media.LoadPokFile(source);
    case FileClass::script:
      return m_scripting.RunScriptFile(source);
    case FileClass::assembly:
      return LoadAssemblerSource(source);
    default:
      return Status::unsupported;
  }
}

void MachineHost::AddPeripheralsForFile(const std::shared_ptr<DataSource>& source) {
  const std::string& sha1 = source->GetSHA1();
  const SnapshotCustomisation* found = nullptr;
  for (const SnapshotCustomisation& c : m_settings.snapshot_customisations) {
    if (c.uuid == sha1) {
      found = &c;
      break;
    }
  }
  if (!found) return;
  // Copies: attaching notifies observers, which may change the settings.
  const PeripheralSet mask = found->peripherals;
  const std::string name = found->display_name;
  const std::string profile = found->profile;

  if (mask != 0) {
    AddLoadMessage("Adding peripherals for file with SHA-1 of " + sha1 + " (" + name + ") :");
    bool attached = false;
    for (int32_t id = 0; id < kPeripheralIdLimit && (mask >> id) != 0; ++id) {
      if ((mask & PeripheralBit(id)) == 0) continue;
      AddLoadMessage("  Attaching " + PeripheralName(static_cast<PeripheralId>(id)));
      if (AttachPeripheral(id)) attached = true;
    }
    // What a customisation attaches must also show in the address space.
    if (attached) ApplyPagedPeripheralMaps();
  }
  if (!profile.empty()) {
    AddLoadMessage("Adding customised controller profile " + profile);
    ProfileManager& profiles = ProfileManager::Get();
    // Each input takes the profile when its controller has one by that name.
    bool selected = false;
    for (int input = 0; input < ProfileManager::kInputs; ++input) {
      if (profiles.SelectProfile(input, profile) == Status::ok) selected = true;
    }
    if (!selected) AddLoadMessage("  No controller has a profile named " + profile);
  }
}
