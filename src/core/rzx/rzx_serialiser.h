#pragma once

// RZXSerialiser: keeps a recorder's recording in the application database
// from one run of the program to the next: one `rzxpart` row and one blob
// (type 1) per part, the creator text as a setting. Only parts that changed
// are written. Built on the stack for one call.

#include "core/foundations/status.h"

class RZXGenerator;
class Trevix3;

class RZXSerialiser {
 public:
  RZXSerialiser(Trevix3& database, RZXGenerator& generator)
      : m_database(database), m_generator(generator) {}

  // Writes the changed parts in one transaction: ok, or database_error
  // (also when there is no open database or the transaction cannot begin:
  // the recording is not stored then).
  Status SaveToDatabase();
  // Replaces the recording with the stored one: ok, or database_error with
  // an empty recording.
  Status RestoreFromDatabase();
  // Removes rows of parts no longer in the recording and blobs no row
  // refers to.
  void DeleteStaleParts();

 private:
  Trevix3& m_database;
  RZXGenerator& m_generator;
};
