// deckinfo: drives, TOC, status, CD-TEXT and raw sectors through the player's own engine.

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "cdrom/DriveDiscovery.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/ToolSystem.h"

namespace deckinfo {

Context::~Context() = default;

deck::System& Context::sys() { return machine_.system(); }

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
    engine_ = std::make_unique<deck::CdEngine>(sys());
    if (engine_->SelectDrive(d) == 0) throw CommandError("no transport reaches the drive");
    // As the player's poll does first: it also takes a drive's report of a new disc, which
    // would otherwise fail the first real command.
    engine_->IsUnitReady();
  }
  return *engine_;
}

namespace {

void Usage(std::FILE* f) {
  std::fprintf(f, "usage: deckinfo COMMAND [--drive N] [--image FILE.cue] [--json] [options]\ncommands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(f, "  %.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.usage.size()), c.usage.data());
  }
}

bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json = true;
    } else if (a == "--all" || a == "--verify" || a == "--no-checksums") {  // switches of rip, without a value
      o.values.emplace_back(a.substr(2), "");
    } else if (a.rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) {
        error = QuotedPath(a) + " needs a value";
        return false;
      }
      std::string v = args[++i];
      if (a == "--drive") {
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end || n < 0 || n > 1000) {
          error = "--drive needs an index";
          return false;
        }
        o.drive = static_cast<int>(n);
      } else if (a == "--image") {
        o.image = v;
      } else {
        o.values.emplace_back(a.substr(2), v);
      }
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.positional.push_back(a);
    }
  }
  return true;
}

// One line on the error stream, or with --json one JSON object on the output (where a
// reader of the JSON looks), with the same exit status either way.
int Fail(bool json, int status, const std::string& message) {
  std::fflush(stdout);
  if (json) {
    JsonWriter j(stdout);
    j.BeginObject();
    j.String("error", message);
    j.Number("exitStatus", status);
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
  } catch (const CommandError& e) {
    return Fail(json, 1, e.message());
  } catch (const std::bad_alloc&) {
    return Fail(json, 1, "out of memory");
  }
}

}  // namespace deckinfo
