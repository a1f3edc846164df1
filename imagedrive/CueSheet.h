#pragma once
// Loads a disc image described by a cue sheet, the way common rippers and burners write
// them: one or several FILE lines (raw BINARY, byte-swapped MOTOROLA, or WAVE), AUDIO and
// raw MODE1/MODE2 tracks, INDEX 00/01, PREGAP and POSTGAP silence, CATALOG, ISRC, FLAGS,
// the CD-TEXT commands (also in their REM forms) and CDTEXTFILE.
//
// Texts are code page 932 bytes; a sheet starting with a UTF-8 byte-order mark is converted
// to code page 932 first. Image files are opened through the seam's files and read lazily;
// the files must outlive the disc.

#include <memory>
#include <string>
#include <vector>

#include "imagedrive/DiscImage.h"
#include "platform/System.h"

namespace deck::emu {

struct CueLoad {
  std::shared_ptr<DiscImage> disc;  // null on failure
  std::string error;                // "<sheet> line N: what is wrong" on failure
  int line = 0;                     // the line the error is about (0 = the sheet as a whole)
  // What was loaded otherwise than written ("<sheet> line N: what"): a text cut to fit, a WAVE
  // file cut short.
  std::vector<std::string> warnings;
  bool ok() const { return disc != nullptr; }
};

CueLoad LoadCueSheet(Files& system, const std::string& cuePath);

// The sheet's text already in hand; files it names are looked up beside cuePath.
CueLoad ParseCueSheet(Files& system, std::string text, const std::string& cuePath);

}  // namespace deck::emu
