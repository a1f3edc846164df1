// deckinfo: drives, TOC, status, CD-TEXT and raw sectors through the player's own engine.

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "DeckVersion.h"
#include "cdrom/DriveDiscovery.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/ToolSystem.h"

namespace deckinfo {

Context::~Context() = default;

deck::System& Context::sys() { return machine_.system(); }
std::vector<std::string> Context::ImageFiles() { return machine_.ImageFiles(); }

const std::vector<deck::CdDevice>& Context::Drives() {
  if (!haveDrives_) {
    drives_ = ListCdDevices(sys());
    haveDrives_ = true;
  }
  return drives_;
}

const deck::CdDevice& Context::Drive() {
  const auto& drives = Drives();
  if (options_.drive < 0 || static_cast<std::size_t>(options_.drive) >= drives.size()) {
    throw CommandError(drives.empty() ? "no CD-ROM drive found"
                                      : "no drive " + std::to_string(options_.drive) + " (there are " +
                                            std::to_string(drives.size()) + ")");
  }
  return drives[static_cast<std::size_t>(options_.drive)];
}

deck::CdEngine& Context::Engine() {
  if (!engine_) {
    const deck::CdDevice& d = Drive();
    titles_ = std::make_unique<deck::DatabaseTitleStore>(sys());
    engine_ = std::make_unique<deck::CdEngine>(sys(), *titles_);
    if (engine_->SelectDrive(d) == 0) throw CommandError("no transport reaches the drive");
    // As the player's poll does first: it also takes a drive's report of a new disc, which
    // would otherwise fail the first real command.
    engine_->IsUnitReady();
  }
  return *engine_;
}

namespace {

void Usage(std::FILE* f) {
  std::fprintf(f, "usage: deckinfo COMMAND [--drive N] [--image FILE.cue] [--json] [options]\n"
                 "       deckinfo --version\ncommands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(f, "  %.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.usage.size()), c.usage.data());
  }
}

// Every option any command reads; a name not here is a typing error, refused rather than
// ignored. Switches take no value.
struct OptionName {
  std::string_view name;
  bool takesValue;
};
constexpr OptionName kOptions[] = {
    {"--json", false},  {"--all", false},  {"--verify", false}, {"--no-checksums", false},
    {"--drive", true},  {"--image", true}, {"--lba", true},     {"--count", true},
    {"--out", true},    {"--track", true}, {"--name", true},    {"--log", true},
    {"--db", true},     {"--offset", true}, {"--secure", false}, {"--overread", false},
    {"--accuraterip", true},
};

const OptionName* FindOption(std::string_view a) {
  for (const OptionName& k : kOptions) {
    if (k.name == a) return &k;
  }
  return nullptr;
}

bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0 || a == "--help" || a == "--version") {
      if (o.command.empty()) {
        o.command = a;
      } else {
        o.positional.push_back(a);
      }
      continue;
    }
    const OptionName* known = FindOption(a);
    if (!known) {
      error = "unknown option " + PrintableCp932(a);
      return false;
    }
    if (a == "--json") {
      o.json = true;
      continue;
    }
    if (!known->takesValue) {
      o.values.emplace_back(a.substr(2), "");
      continue;
    }
    // "--out --json" forgot the value; the next option is not taken for it.
    if (i + 1 >= args.size() || FindOption(args[i + 1])) {
      error = a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--drive") {
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || *end || n > 1000) {
        error = "--drive needs a drive index (a whole decimal number), not " + QuotedPath(v);
        return false;
      }
      o.drive = static_cast<int>(n);
    } else if (a == "--image") {
      o.image = v;
    } else {
      o.values.emplace_back(a.substr(2), v);
    }
  }
  return true;
}

// One line on the error stream, or with --json one JSON object on the output (where a
// reader of the JSON looks), with the same exit status either way.
int Fail(bool json, int status, const std::string& message, std::uint32_t systemError = 0) {
  std::fflush(stdout);
  if (json) {
    JsonWriter j(stdout);
    j.BeginObject();
    j.String("error", message);
    j.Number("exitStatus", status);
    if (systemError) j.Number("systemError", systemError);
    j.EndObject();
    j.Finish();
  } else {
    std::fprintf(stderr, "deckinfo: %s\n", message.c_str());
  }
  return status;
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
  if (!Parse(args, o, error)) return Fail(json, 2, error);
  if (o.command.empty() || o.command == "help" || o.command == "--help") {
    Usage(o.command.empty() ? stderr : stdout);
    return o.command.empty() ? 2 : 0;
  }
  if (o.command == "--version") {
    if (json) {
      JsonWriter j(stdout);
      j.BeginObject();
      j.String("program", "deckinfo");
      j.String("version", DECK_VERSION);
      j.EndObject();
      j.Finish();
    } else {
      std::printf("deckinfo %s (Corvane CD PLAYER)\n", DECK_VERSION);
    }
    return 0;
  }
  const Command* command = nullptr;
  for (const Command& c : Commands()) {
    if (c.name == o.command) command = &c;
  }
  if (!command) {
    return Fail(json, 2, "unknown command " + QuotedPath(o.command) + " (try deckinfo help)");
  }
  try {
    std::unique_ptr<ToolSystem> machine = MakeToolSystem(o.image);
    Context c(*machine, o);
    return command->run(c);
  } catch (const UsageError& e) {
    return Fail(json, 2, e.message());
  } catch (const CommandError& e) {
    return Fail(json, 1, e.message(), e.systemError());
  } catch (const std::bad_alloc&) {
    return Fail(json, 1, "out of memory");
  }
}

}  // namespace deckinfo
