/*
 * Finds the RZX recordings under a folder, plays them on several emulated machines at once and
 * prints totals with a list of failures. PlayRecordingFolder turns the argument into a folder and
 * an optional regular expression, collects the matching files and hands out list indexes to
 * RecordingPlayer objects, each with its own thread and MachineHost. Players write their results
 * into one shared RecordingFolderPlayback under its lock, then raise freedCount to wake the
 * dispatch loop. Where both locks are held, the player's comes before the folder's. The players
 * must be joined before the totals are read.
 */
#include "console_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <system_error>
#include <thread>

#include "console_options.h"
#include "console_output.h"
#include "console_signals.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/snapshot/snapshot_reader.h"
#include "platform/executable.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kFolderTag[] = "[RZXP] ";

// Unscoped, so that the values can be stored in and compared with RecordingFolderEntry::resultCode
// without a cast.
enum EntryResult : int32_t {
  kNotHandedOut = 0,
  kHandedOut = 2,
  kPassed = 3,
  kStopped = 4,
  kNotLoaded = 5,
};

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "." becomes "\." once. The searched text must not be empty, or find would
// succeed at every position and the loop would never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::string::size_type at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Whether the text after the last '/' holds a wildcard or a list of them.
bool LastElementHasWildcards(const std::string& text) {
  const auto slash = text.find_last_of('/');
  return text.find_first_of("*?;", slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

}  // namespace

void EscapeRegexCharacters(std::string& text) {
  // The backslash has to stay first. Each pass escapes one character over the whole text, so a
  // later backslash pass would double the backslashes put in by the passes before it.
  static const char kSpecial[] = "\\^.$|(){}[]*+?/";
  for (const char* c = kSpecial; *c; ++c) {
    const std::string one(1, *c);
    ReplaceAll(text, one, "\\" + one);
  }
}

std::string WildcardsToRegex(const fs::path& path) {
  const std::string text = path.string();
  // A backslash separates elements here too, so the last element never holds one. After the
  // escaping below, "\?" and "\*" can therefore only stem from a wildcard the user typed.
  const auto slash = text.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  if (last.empty()) return {};
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  for (;;) {
    const auto semicolon = last.find(';', from);
    parts.push_back(last.substr(from, semicolon == std::string::npos ? std::string::npos
                                                                      : semicolon - from));
    if (semicolon == std::string::npos) break;
    from = semicolon + 1;
  }
  std::string result;
  // With several alternatives each one gets its own group: "a*.rzx;b?.rzx" becomes
  // "(?:a.*\.rzx)|(?:b.\.rzx)". A single pattern stays ungrouped.
  const bool grouped = parts.size() > 1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (i > 0) result += "|";
    if (grouped) result += "(?:";
    // Escaping comes before the wildcards are translated. The other way round, the "." and ".*"
    // put in for them would be escaped as well and match only literal dots and stars.
    EscapeRegexCharacters(part);
    ReplaceAll(part, "\\?", ".");
    ReplaceAll(part, "\\*", ".*");
    result += part;
    if (grouped) result += ")";
  }
  return result;
}

void SplitFolderAndPattern(fs::path& path, std::string& pattern) {
  pattern.clear();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // What exists is taken literally before any wildcard is looked for, so a folder really named
  // "a;b" is walked as a folder and not split into alternatives.
  if (!ec && fs::is_regular_file(status)) return;
  if (!ec && fs::is_directory(status)) {
    path = fs::canonical(fs::absolute(path));
    return;
  }
  const std::string text = path.string();
  const auto slash = text.find_last_of('/');
  // A plain name that is not there is a folder that is missing, not a
  // pattern to look for in the folder above.
  if (!LastElementHasWildcards(text)) return;
  if (slash == std::string::npos) {
    // The pattern is taken from the path before the next statement overwrites it with the current
    // folder.
    pattern = WildcardsToRegex(path);
    path = fs::current_path();
    return;
  }
  // The slash is kept, so that "/a*.rzx" leaves "/" as the parent and not an empty path.
  const fs::path parent = text.substr(0, slash + 1);
  // With the parent missing, the path stays untouched and the pattern empty.
  // MissingRecordingFolder relies on this to tell the case apart.
  if (!fs::is_directory(parent, ec)) return;
  pattern = WildcardsToRegex(fs::path(text.substr(slash + 1)));
  path = fs::canonical(fs::absolute(parent));
}

// Runs the same split as CollectRecordingFiles and looks at what is left. For "gone/a*.rzx" with
// no folder "gone", the split changes nothing, the whole text does not exist, and the part before
// the last slash, "gone", is returned.
fs::path MissingRecordingFolder(const fs::path& argument) {
  fs::path folder = argument;
  std::string pattern;
  SplitFolderAndPattern(folder, pattern);
  std::error_code ec;
  if (fs::exists(folder, ec)) return {};
  // Wildcards whose folder is missing are left whole: name that folder.
  const std::string text = folder.string();
  const auto slash = text.find_last_of('/');
  if (slash != std::string::npos && LastElementHasWildcards(text)) {
    // A slash at position 0 is the root itself; cutting it off would return an empty path, which
    // the caller reads as "nothing is missing".
    return fs::path(text.substr(0, slash == 0 ? 1 : slash));
  }
  return folder;
}

// Entries are appended in the order the directory walk yields them, without sorting, and the true
// result speaks for the whole list, including entries it held on entry. File system errors met on
// the way may be thrown, so the caller needs a handler.
bool CollectRecordingFiles(const fs::path& argument, std::vector<RecordingFolderEntry>& list) {
  fs::path folder = argument;
  std::string pattern;
  SplitFolderAndPattern(folder, pattern);
  std::optional<std::regex> regex;
  if (!pattern.empty()) {
    // Case is ignored, so "*.rzx" also takes "GAME.RZX". With an empty pattern no expression is
    // built and names are not filtered.
    regex.emplace(pattern, std::regex::ECMAScript | std::regex::icase);
  }
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // A path that cannot be opened as a directory, such as a single file, ends here without adding
  // anything.
  if (ec) return !list.empty();
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw fs::filesystem_error("Unable to walk the folder", folder, ec);
    std::error_code entryError;
    if (!it->is_regular_file(entryError)) {
      // Folders and other non-regular entries fail the test without an error and are passed over.
      // So is an entry whose target is gone, such as a dangling link or a file deleted during the
      // walk; another error ends the collection.
      if (entryError && entryError != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("Unable to read the file's status", it->path(), entryError);
      }
      continue;
    }
    const std::string name = it->path().filename().string();
    // The expression has to match the whole name, not a part of it: "a*" takes "abc.rzx" but not
    // "cab.rzx".
    if (regex && !std::regex_match(name, *regex)) continue;
    // The file type is checked even when the name matched, so a pattern such as "*" still collects
    // RZX files alone.
    if (FileTypeFromPath(it->path()) != FileType::rzx) continue;
    list.push_back(RecordingFolderEntry{it->path(), {}, kNotHandedOut});
  }
  return !list.empty();
}

namespace {

class RecordingFolderPlayback;

// One worker: a host of its own and a thread that loads and plays the
// recordings handed to it.
class RecordingPlayer {
 public:
  RecordingPlayer(RecordingFolderPlayback& owner, uint32_t number);
  ~RecordingPlayer();
  RecordingPlayer(const RecordingPlayer&) = delete;
  RecordingPlayer& operator=(const RecordingPlayer&) = delete;

  // Hands one recording over; in_use while the player is busy.
  Status Dispatch(const fs::path& path, uint64_t index, uint64_t count);
  bool IsBusy();
  // "n:" followed by the progress ("nnn%") or "Idle", and ". ".
  std::string StatusText();

 private:
  // Busy lasts from Dispatch until ThreadMain has taken the lock again after Run. In the other
  // three states Dispatch accepts a recording.
  enum class State : int32_t { New = 0, Busy = 1, Finished = 2, Stopped = 3 };

  void ThreadMain();
  void Run();
  void ReportMessage(MessageStyle style, const std::string& text);

  RecordingFolderPlayback& m_owner;
  const uint32_t m_number;
  // Atomic because Run polls it without holding m_lock.
  std::atomic<bool> m_stopRequest{false};
  std::unique_ptr<MachineHost> m_host;
  std::mutex m_lock;
  std::condition_variable m_wake;
  // Doubles as the work signal: the thread waits until it is non-empty and clears it after the
  // run. Dispatch leaves it alone while the state is Busy, which is why Run can read it, the index
  // and the count without the lock.
  fs::path m_path;
  uint64_t m_index = 0;
  uint64_t m_count = 0;
  std::atomic<int32_t> m_progress{0};
  State m_state = State::New;
  std::thread m_thread;
};

// The state shared by the dispatch loop and the players. The list must not grow or shrink once
// playing has begun, because players address their entries by index.
class RecordingFolderPlayback {
 public:
  std::vector<RecordingFolderEntry> list;
  std::mutex lock;
  // Signalled when a player has become free.
  std::condition_variable finished;
  uint64_t played = 0;
  uint64_t passed = 0;
  uint64_t notLoaded = 0;
  // Players that have become free again; the dispatch loop waits for it
  // to change.
  uint64_t freedCount = 0;

  void LogMessage(MessageStyle style, const std::string& text) {
    // Holding the folder lock keeps the players' log lines from being issued at the same time. The
    // mutex is not recursive, so a caller must not hold it already.
    std::lock_guard<std::mutex> guard(lock);
    VelvyLog::Get().Log(static_cast<int32_t>(style), std::string(kFolderTag) + text);
  }

  // Called by a player, outside its own lock.
  void RecordResult(uint64_t index, int32_t code, std::string text) {
    {
      std::lock_guard<std::mutex> guard(lock);
      RecordingFolderEntry& entry = list[index];
      entry.resultCode = code;
      entry.resultText = std::move(text);
      // A recording that did not load stays out of the played count, so that played minus passed
      // gives exactly the playbacks that failed.
      if (code == kNotLoaded) {
        ++notLoaded;
      } else {
        ++played;
        if (code == kPassed) ++passed;
      }
    }
  }

  // Called by a player once it is free again, under its own lock (player
  // lock before folder lock).
  void PlayerFreed() {
    {
      // A running count and not a flag, so that the dispatch loop can compare it with the value it
      // saw last and notice a player freed while it was not waiting.
      std::lock_guard<std::mutex> guard(lock);
      ++freedCount;
    }
    finished.notify_one();
  }
};

RecordingPlayer::RecordingPlayer(RecordingFolderPlayback& owner, uint32_t number)
    : m_owner(owner), m_number(number) {
  m_host = std::make_unique<MachineHost>();
  m_host->SetCanvasEnabled(false);
  m_host->SetMute(true);
  // The thread starts last, when the host and the members it uses are ready.
  m_thread = std::thread(&RecordingPlayer::ThreadMain, this);
}

RecordingPlayer::~RecordingPlayer() {
  if (m_thread.joinable()) {
    {
      // The request is set under the lock. Otherwise the thread could test its wait condition,
      // find nothing, and go to sleep just after the notification had passed.
      std::lock_guard<std::mutex> guard(m_lock);
      m_stopRequest = true;
      m_wake.notify_one();
    }
    // Joining comes before the host is released, since Run may still be using it. Run notices the
    // request at its next turn of the playback loop.
    m_thread.join();
  }
  m_host.reset();
}

bool RecordingPlayer::IsBusy() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_state == State::Busy;
}

std::string RecordingPlayer::StatusText() {
  std::lock_guard<std::mutex> guard(m_lock);
  std::ostringstream out;
  out << m_number << ":";
  if (m_state == State::Busy) {
    // Padded to three places so that the status line keeps its width: player 1 at 7 percent gives
    // "1:  7%. ".
    out << std::setw(3) << m_progress.load() << "%";
  } else {
    out << "Idle";
  }
  out << ". ";
  return out.str();
}

Status RecordingPlayer::Dispatch(const fs::path& path, uint64_t index, uint64_t count) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_state == State::Busy) return Status::in_use;
  m_path = path;
  m_index = index;
  m_count = count;
  m_progress = 0;
  m_state = State::Busy;
  m_wake.notify_one();
  return Status::ok;
}

void RecordingPlayer::ThreadMain() {
  std::unique_lock<std::mutex> guard(m_lock);
  while (!m_stopRequest) {
    // The condition is tested before sleeping, so a recording dispatched before the thread got
    // here is not missed.
    m_wake.wait(guard, [this] { return !m_path.empty() || m_stopRequest; });
    if (m_stopRequest) break;
    // The lock is dropped for the whole playback. The dispatch loop could not call IsBusy or
    // StatusText in the meantime otherwise.
    guard.unlock();
    Run();
    guard.lock();
    m_state = m_stopRequest ? State::Stopped : State::Finished;
    // Without clearing the path, the next wait would return at once and play the same recording
    // again.
    m_path.clear();
    m_owner.PlayerFreed();
  }
}

void RecordingPlayer::ReportMessage(MessageStyle style, const std::string& text) {
  m_owner.LogMessage(style, std::to_string(m_number) + ": " + text);
}

// Loads and plays one recording on the worker's thread; the host is used by
// this thread alone while the player is busy.
void RecordingPlayer::Run() {
  const std::string pathText = m_path.string();
  ReportMessage(MessageStyle::info, "Playing file #" + std::to_string(m_index + 1) + "/" +
                                        std::to_string(m_count) + ": " + pathText);
  auto source = std::make_shared<DataSource>();
  source->SetPath(m_path);
  const Status status = m_host->LoadDataSource(source, false);
  MachineHost& host = *m_host;
  auto relayMessages = [&] {
    MessageForUser message;
    while (host.PopMessageForUser(message)) ReportMessage(message.style, message.text);
  };
  // Messages from loading are relayed before the outcome is examined, so they stand in the log
  // ahead of the failure line.
  relayMessages();
  const SnapshotReader* loaded = host.Media().GetSnapshotReader();
  if (status != Status::ok || !loaded || loaded->GetFileType() != FileType::rzx) {
    // A load that succeeded but brought something other than a recording has no error status of
    // its own and is shown as unsupported.
    const Status shown = status != Status::ok ? status : Status::unsupported;
    ReportMessage(MessageStyle::error, "Failed to load " + pathText);
    m_owner.RecordResult(m_index, kNotLoaded, StatusToString(shown));
    return;
  }

  host.SetThrottle(false);
  bool paused = false;
  for (;;) {
    // Fetched anew on each turn and checked for null, so no pointer obtained before an update is
    // used after it.
    const SnapshotReader* reader = host.Media().GetSnapshotReader();
    if (m_stopRequest || !reader || !reader->IsPlaying() || reader->GetFileType() != FileType::rzx) {
      break;
    }
    // Nothing runs while the host is paused (a breakpoint, a snapshot that
    // asks to start paused): the recording would never end.
    if (host.IsPaused()) {
      paused = true;
      break;
    }
    host.UpdateAtCurrentTime();
    m_progress = host.Media().GetSnapshotReader() ? host.Media().GetSnapshotReader()->GetProgressPercent() : 0;
    relayMessages();
  }
  SnapshotReader* reader = host.Media().GetSnapshotReader();
  // The end of the loop alone is no success: a stop request, a pause or a vanished reader ends it
  // too. Only the reader's own verdict, without a pause, counts as passed.
  const bool passed = !paused && reader && reader->GetPlaybackSucceeded();
  if (paused) {
    ReportMessage(MessageStyle::warning,
                  "The emulation was paused during playback of " + pathText + ".");
  }
  if (!passed) {
    ReportMessage(MessageStyle::error, "Failed to play " + pathText + " to completion.");
    ReportMessage(MessageStyle::info, "  Created by: " + (reader ? reader->GetCreator() : ""));
  }
  std::string digest;
  if (reader && reader->GetSource()) digest = reader->GetSource()->GetSHA1();
  else digest = source->GetSHA1();
  // Recorded before ThreadMain marks the player as finished, so once a player is seen idle its
  // result is already in the list.
  m_owner.RecordResult(m_index, passed ? kPassed : kStopped, digest);
}

}  // namespace

bool PlayRecordingFolder() {
  const fs::path argument = GetConsoleOptions().recordingFolder;
  // Declared before the players, so it outlives them: they hold a reference to it.
  RecordingFolderPlayback playback;
  // Checked first because CollectRecordingFiles reports a missing folder merely as an empty list.
  const fs::path missing = MissingRecordingFolder(argument);
  if (!missing.empty()) {
    console::Utf8Out() << ConsoleErrorColour << " No such folder: \"" << missing.string() << "\""
                       << ConsoleNormalColour << std::endl;
    return false;
  }
  bool collected = false;
  try {
    collected = CollectRecordingFiles(argument, playback.list);
  } catch (const std::exception& e) {
    std::cout << "Unable to gather the recordings: " << e.what() << std::endl;
    return false;
  }
  if (!collected) {
    console::Utf8Out() << " No recordings found in: \"" << argument.string() << "\"" << std::endl;
    return false;
  }
  const uint64_t count = playback.list.size();
  const bool quiet = GetConsoleOptions().quiet;
  if (!quiet) std::cout << "Have gathered " << count << " recording files to be played" << std::endl;

  // One worker per processor the process may use, and no more than there
  // are recordings.
  const uint32_t processors =
      static_cast<uint32_t>(std::min<uint64_t>(platform::UsableProcessors(), count));
  std::vector<std::unique_ptr<RecordingPlayer>> players;
  bool failed = false;
  try {
    for (uint32_t n = 1; n <= processors; ++n) {
      players.push_back(std::make_unique<RecordingPlayer>(playback, n));
    }
    uint64_t next = 0;
    uint64_t freedSeen = 0;
    auto nextStatus = std::chrono::steady_clock::now();
    for (;;) {
      bool busy = false;
      for (auto& player : players) {
        // Only this loop hands out recordings, so a player found idle stays idle until the
        // Dispatch below. The folder lock must be free here, as IsBusy takes the player's lock.
        if (next < count && !player->IsBusy()) {
          // Marked before the player starts: one that fails at once records
          // its result over the mark, never the other way round.
          {
            std::lock_guard<std::mutex> guard(playback.lock);
            playback.list[next].resultCode = kHandedOut;
          }
          if (player->Dispatch(playback.list[next].path, next, count) != Status::ok) {
            std::lock_guard<std::mutex> guard(playback.lock);
            playback.list[next].resultCode = kNotHandedOut;
          }
          ++next;
        }
        busy = busy || player->IsBusy();
      }
      // Tested before the stop request, so a run that has finished everything does not count as
      // failed because of a late request.
      if (next >= count && !busy) break;
      // Asked to stop: the players are stopped below and the report made.
      if (TerminationRequested()) {
        failed = true;
        break;
      }
      // The status line at most once a second; a finished recording wakes
      // the loop at once so that the next one is handed out. The time moves
      // on under --quiet too: the wait below sleeps until it.
      const auto now = std::chrono::steady_clock::now();
      if (now >= nextStatus) {
        if (!quiet) {
          std::string line;
          for (auto& player : players) line += player->StatusText();
          std::cout << line << "\r" << std::flush;
        }
        nextStatus = now + std::chrono::seconds(1);
      }
      std::unique_lock<std::mutex> guard(playback.lock);
      // A player freed during the pass above has already changed freedCount; the wait is then
      // skipped and the next pass gives it work. The deadline also bounds how long a stop request
      // goes unnoticed.
      if (playback.freedCount == freedSeen) {
        playback.finished.wait_until(guard, nextStatus,
                                     [&] { return playback.freedCount != freedSeen; });
      }
      freedSeen = playback.freedCount;
    }
  } catch (const std::exception& e) {
    std::cout << "Caught exception while playing: " << e.what() << std::endl;
    failed = true;
  }
  // The players stop before the totals are read.
  players.clear();

  // Played and not loaded add up to the recordings gathered (once every one
  // was handed out), passed and failed to those played.
  const std::string rule(30, '-');
  // For 10 recordings with 8 passed, 1 stopped and 1 not loaded: played is 9, lost 1, failures 2,
  // and the result is false.
  const uint64_t lost = playback.played - playback.passed;
  std::cout << rule << "\n";
  std::cout << "Total recordings played: " << playback.played << "\n";
  std::cout << "      Recordings passed: " << playback.passed << "\n";
  std::cout << "      Recordings failed: ";
  console::SetConsoleColour(lost == 0 ? MessageStyle::success : MessageStyle::error);
  std::cout << lost << ConsoleNormalColour << "\n";
  std::cout << "  Recordings not loaded: ";
  console::SetConsoleColour(playback.notLoaded == 0 ? MessageStyle::success : MessageStyle::error);
  std::cout << playback.notLoaded << ConsoleNormalColour << "\n";
  std::cout << rule << std::endl;
  const uint64_t failures = lost + playback.notLoaded;
  for (const RecordingFolderEntry& entry : playback.list) {
    // After a stop request, a recording cut short mid-play is still recorded as a result. One
    // handed over but never begun keeps kHandedOut and appears in neither list nor in the totals.
    if (entry.resultCode == kStopped) {
      console::Utf8Out() << "   Lost Sync: \"" << entry.path.string() << "\" (" << entry.resultText
                         << ")" << std::endl;
    }
  }
  for (const RecordingFolderEntry& entry : playback.list) {
    if (entry.resultCode == kNotLoaded) {
      console::Utf8Out() << "   Not loaded: \"" << entry.path.string() << "\" ("
                         << entry.resultText << ")" << std::endl;
    }
  }
  return !failed && failures == 0;
}
