#pragma once

// POK trainer files: named sets of memory changes ("infinite lives") for
// one program, read against the owner's current machine, then written into
// memory, taken out again or tested.
//
// The file is text; the first character of each line is its code:
//   N<name>                  starts a trainer
//   M <bank> <address> <value> <old value>   one poke of it
//   Z <bank> <address> <value> <old value>   its last poke
//   Y                        end of the file
// Bank 0-7 names that RAM page, 8-15 the current memory map. Value 256 asks
// for the byte in memory when the file is read (one such poke a trainer);
// old value 0 means "not given".
//
// The owner keeps one manager for its whole life, resets it whenever it
// creates or destroys a machine and empties the trainer list when it loads
// a snapshot. Nothing here locks: the caller keeps the machine still.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/status.h"

class DataSource;
class MachineCreationContext;

// One memory change of a trainer.
struct Poke {
  uint16_t address = 0;
  uint8_t bank = 0;      // as in the file: 0-7 a RAM page, bit 3 the current map
  uint8_t value = 0;     // the byte written; for a user value the byte found
  uint8_t oldValue = 0;  // the byte it replaces; 0 not given
  uint8_t original = 0;  // the byte in memory when the file was read
};
static_assert(sizeof(Poke) == 6, "a poke is six bytes");

struct Trainer {
  std::string name;
  std::string problem;  // the first problem found; empty when none
  std::vector<Poke> pokes;  // in file order
  size_t userValuePoke = 0;  // the poke that takes the user value
  bool usesUserValue = false;
  bool valid = true;
};

// What SGDPokeManager::ApplyTrainer does with a trainer.
enum class TrainerMode : int32_t { apply = 0, undo = 1, test = 2 };

class SGDPokeManager {
 public:
  // POK files above this size are not read (16 MiB).
  static constexpr uint64_t kMaxFileSize = 16777216;

  explicit SGDPokeManager(MachineCreationContext& owner);

  // Empties the trainer list and the messages, keeps the source, reads its
  // bytes (from a plain .zip: its first ".pok" member) and parses them.
  // A load failure is returned as it is; otherwise ParsePOKFile's result.
  Status LoadPOKFile(const std::shared_ptr<DataSource>& source);
  // Replaces the trainer list and the message text by those of the bytes.
  // Results: ok when at least one valid trainer was read; malformed when
  // none was (invalid ones stay listed); hardware_not_present without a
  // machine.
  Status ParsePOKFile(std::string_view bytes);

  // Writes (apply), takes out (undo) or compares (test) the pokes of the
  // trainer at `index`. False when there is no machine, no such trainer or
  // it is not valid, and in test mode at the first poke not in memory.
  bool ApplyTrainer(size_t index, TrainerMode mode);

  // Sets the value a user-value trainer writes (into the poke of the file
  // that asked for it). False for a trainer that takes no user value, an
  // invalid one or an index past the list.
  bool SetUserValue(size_t index, uint8_t value);

  // Empties the trainer list and the messages and lets go of the source.
  void Reset();
  // Empties the trainer list only (a snapshot was loaded).
  void ClearTrainers() { m_trainers.clear(); }

  const std::vector<Trainer>& GetTrainers() const { return m_trainers; }
  // One line per problem of the last parse, each ending with a newline.
  const std::string& GetMessages() const { return m_messages; }
  const std::shared_ptr<DataSource>& GetSource() const { return m_source; }

 private:
  struct ParseState;
  // Handles one line; false stops the parse.
  bool ParseLine(ParseState& state, std::string_view line, uint32_t number);
  bool ParsePokeLine(ParseState& state, std::string_view line, uint32_t number);

  MachineCreationContext& m_owner;
  std::shared_ptr<DataSource> m_source;
  std::vector<Trainer> m_trainers;
  std::string m_messages;
};
