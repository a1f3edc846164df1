#pragma once
// The deckinfo tool: looks at a drive through the same engine the player uses. Commands
// live in a registry filled by static RegisterCommand objects, so a further file of
// commands adds itself without touching the others.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cdrom/CdEngine.h"
#include "cdrom/CdTypes.h"
#include "discinfo/DiscIds.h"
#include "platform/System.h"

namespace deckinfo {

struct Options {
  std::string command;
  int drive = 0;
  std::string image;  // a .cue sheet: an image drive over the emulated machine
  bool json = false;
  // "--name value" pairs not known to the tool itself, for the command to read.
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> positional;

  const std::string* Value(std::string_view name) const;
  // The value of --name as a whole number; false when it is missing. A value that is not
  // a plain decimal number is a wrong command line: throws UsageError.
  bool Number(std::string_view name, std::uint32_t& out) const;
};

// message is UTF-8. systemError: the system's error number behind it (0: none), which the
// message gives in words and the JSON form also as the number.
class CommandError {
 public:
  explicit CommandError(std::string message, std::uint32_t systemError = 0)
      : message_(std::move(message)), systemError_(systemError) {}
  const std::string& message() const { return message_; }
  std::uint32_t systemError() const { return systemError_; }

 private:
  std::string message_;
  std::uint32_t systemError_;
};

// A wrong command line (exit status 2), as against a failure of the operation itself (1).
class UsageError : public CommandError {
 public:
  using CommandError::CommandError;
};

// The machine and drive a command runs on; the drive list and the engine are made on
// first use, so commands that need neither do not pay for discovery.
class ToolSystem;
class Context {
 public:
  Context(ToolSystem& machine, const Options& options) : machine_(machine), options_(options) {}
  ~Context();

  // The machine to look at; throws CommandError where there is none (natively without
  // --image), so commands that only read files run anywhere.
  deck::System& sys();
  const Options& options() const { return options_; }
  std::FILE* out() { return stdout; }

  // The files the image drives read (none to protect where there is no machine).
  std::vector<std::string> ImageFiles();
  const std::vector<deck::CdDevice>& Drives();
  // The engine with the drive of --drive selected; throws CommandError when there is none.
  deck::CdEngine& Engine();
  const deck::CdDevice& Drive();

 private:
  ToolSystem& machine_;
  const Options& options_;
  bool haveDrives_ = false;
  std::vector<deck::CdDevice> drives_;
  std::unique_ptr<deck::DatabaseTitleStore> titles_;
  std::unique_ptr<deck::CdEngine> engine_;
};

using CommandFn = int (*)(Context&);
struct Command {
  std::string_view name;
  std::string_view usage;  // the arguments after the name, for the help text
  CommandFn run;
};

class RegisterCommand {
 public:
  explicit RegisterCommand(Command command);
};
const std::vector<Command>& Commands();

// Output: one JSON document with --json, readable lines otherwise.
class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* out) : out_(out) {}
  void BeginObject(std::string_view key = {});
  void EndObject();
  void BeginArray(std::string_view key = {});
  void EndArray();
  void Number(std::string_view key, long long value);
  void String(std::string_view key, std::string_view utf8);
  void Bool(std::string_view key, bool value);
  void Finish();  // ends the document with a newline

 private:
  void Key(std::string_view key);
  std::FILE* out_;
  std::vector<bool> first_{true};
};

// Lines of a long listing assembled in memory and handed to the stream in large pieces:
// no printf (the Windows runtime's formats a character at a time and writes every call
// out by itself) and no allocation per line once the buffer has grown. On a stream in the
// Windows runtime's text mode the CR LF line ends are made here and the pieces written in
// binary: the runtime's own conversion goes a character at a time and writes about 2 KB
// per system call.
class TextOut {
 public:
  explicit TextOut(std::FILE* out);
  ~TextOut() { Flush(); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // Text within a line: only EndLine ends one.
  TextOut& operator<<(std::string_view s) {
    text_.append(s);
    return *this;
  }
  TextOut& operator<<(char c) {
    text_.push_back(c);
    return *this;
  }
  template <std::integral T>
  TextOut& operator<<(T v) {
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    return *this;
  }
  // Numbers with a blank between them, or "-" for none.
  template <class Values>
  TextOut& Joined(const Values& values) {
    bool first = true;
    for (auto v : values) {
      if (!first) text_.push_back(' ');
      *this << v;
      first = false;
    }
    if (first) text_.push_back('-');
    return *this;
  }
  // Code page 932 bytes as "text" [HEX], the text made printable.
  TextOut& Shown(std::string_view cp932);
  // Ends a line; a full piece goes to the stream.
  void EndLine();
  void Flush();

 private:
  std::FILE* out_;
  std::string text_;
  bool crlf_ = false;  // the stream is in text mode, so the line ends are made here
};

// The disc's identifiers in public databases (toc shows them, rip logs the AccurateRip one).
void WriteDiscIds(JsonWriter& j, const deck::DiscIds& ids);
void PrintDiscIds(std::FILE* f, const deck::DiscIds& ids);
// The worker's rule: on the NT family the track list holds frame numbers.
inline deck::TrackAddresses TrackAddressesOf(const deck::CdEngine& e) {
  return e.Family() == deck::SystemFamily::Nt ? deck::TrackAddresses::FrameNumbers : deck::TrackAddresses::Lba;
}

// An engine result in words, its number beside them.
std::string CdResultText(deck::CdResult r);
// The system's words for an error number of a file call, as UTF-8.
std::string SystemReason(std::uint32_t error);
// What a read that failed after its tries means, from the engine's last command: the
// sectors, the drive's sense data in words and as bytes.
std::string ReadFailureText(deck::CdEngine& engine, deck::CdResult result, std::uint32_t lba, std::uint32_t count,
                            std::uint32_t bufferSize);

std::string Hex(const std::uint8_t* data, std::size_t size);
std::string Hex(std::string_view bytes);
void AppendHex(std::string& out, std::string_view bytes);
// The hex digits of bytes written from p on (twice as many characters); returns their end.
char* WriteHex(char* p, std::string_view bytes);
// Code page 932 bytes as UTF-8 (for JSON, which escapes control characters itself).
std::string Utf8From932(std::string_view cp932);
// For the terminal: control characters and bytes that are not text as \xNN, and cut after
// maxCharacters with a note of how much more there was.
std::string Printable(std::u32string_view text, std::size_t maxCharacters = std::u32string_view::npos);
std::string PrintableCp932(std::string_view cp932);
void AppendPrintableCp932(std::string& out, std::string_view cp932);
// A host file name as given, for messages: quoted, escaped and cut when very long.
std::string QuotedPath(std::string_view path);
// A JSON string of a text: quoted, every control character escaped, and whatever is not
// well-formed UTF-8 replaced by U+FFFD, so the document stays valid whatever bytes came in.
std::string JsonQuoted(std::string_view utf8);
// A text in the host's own form (code page 932 on Windows, UTF-8 elsewhere), as files
// written for the host hold it; false when that form lacks one of its characters.
bool HostTextFrom(std::u32string_view text, std::string& out);
// A host file name as UTF-8, for JSON.
std::string PathText(std::string_view path);
// Printable ASCII of an INQUIRY field, trailing blanks removed.
std::string AsciiField(const std::uint8_t* data, std::size_t size);

}  // namespace deckinfo
