#pragma once
// Why a disc's titles could not be stored, in terms a message to the user can name.

#include <cstdint>
#include <string>

namespace deck {

enum class TitleSaveFault {
  None,
  Refused,       // the file (or its folder) is read-only, or writing it is not allowed
  InUse,         // another program holds the file open
  NotADatabase,  // the file does not begin with the database header
  Damaged,       // a record the file holds cannot be read
  DiskFull,
  System,        // any other failure: the system's own words for `error`
};

struct TitleSaveOutcome {
  TitleSaveFault fault = TitleSaveFault::None;
  std::uint32_t error = 0;   // the system's error number behind the fault, when there is one
  std::uint32_t offset = 0;  // Damaged: the byte, from the start of the file, where the bad record begins
  std::string path;          // the database file
  bool ok() const { return fault == TitleSaveFault::None; }
};

// The fault a failed file call's error number stands for.
TitleSaveFault FaultOfError(std::uint32_t error);

}  // namespace deck
