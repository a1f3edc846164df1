#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/deckinfo/DeckInfo.h"

namespace deckinfo {

namespace {
std::vector<Command>& Table() {
  static std::vector<Command> table;  // function-local: filled before main by other files' statics
  return table;
}
}  // namespace

RegisterCommand::RegisterCommand(Command command) { Table().push_back(command); }
const std::vector<Command>& Commands() { return Table(); }

const std::string* Options::Value(std::string_view name) const {
  for (const auto& [k, v] : values) {
    if (k == name) return &v;
  }
  return nullptr;
}

bool Options::Number(std::string_view name, std::uint32_t& out) const {
  const std::string* v = Value(name);
  if (!v) return false;
  // Plain decimal only: "010" is ten, as the user means it, never octal eight.
  char* end = nullptr;
  errno = 0;
  const bool digits = !v->empty() && v->find_first_not_of("0123456789") == std::string::npos;
  const unsigned long long n = digits ? std::strtoull(v->c_str(), &end, 10) : 0;
  if (!digits || errno != 0 || *end != '\0' || n > 0xFFFFFFFFull) {
    throw UsageError("--" + std::string(name) + " needs a whole decimal number from 0 to 4294967295, not " +
                     QuotedPath(*v));
  }
  out = static_cast<std::uint32_t>(n);
  return true;
}

// --- JSON -------------------------------------------------------------------------------

void JsonWriter::Key(std::string_view key) {
  if (!first_.back()) std::fputc(',', out_);
  first_.back() = false;
  if (!key.empty()) {
    String({}, key);
    std::fputc(':', out_);
  }
}

void JsonWriter::BeginObject(std::string_view key) {
  Key(key);
  std::fputc('{', out_);
  first_.push_back(true);
}
void JsonWriter::EndObject() {
  first_.pop_back();
  std::fputc('}', out_);
}
void JsonWriter::BeginArray(std::string_view key) {
  Key(key);
  std::fputc('[', out_);
  first_.push_back(true);
}
void JsonWriter::EndArray() {
  first_.pop_back();
  std::fputc(']', out_);
}
void JsonWriter::Number(std::string_view key, long long value) {
  Key(key);
  std::fprintf(out_, "%lld", value);
}
void JsonWriter::Bool(std::string_view key, bool value) {
  Key(key);
  std::fputs(value ? "true" : "false", out_);
}
void JsonWriter::String(std::string_view key, std::string_view utf8) {
  if (!key.empty()) Key(key);
  std::fputs(JsonQuoted(utf8).c_str(), out_);
}
void JsonWriter::Finish() { std::fputc('\n', out_); }

char* WriteHex(char* p, std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  for (const char b : bytes) {
    const auto v = static_cast<unsigned char>(b);
    *p++ = digits[v >> 4];
    *p++ = digits[v & 15];
  }
  return p;
}
void AppendHex(std::string& out, std::string_view bytes) {
  // Made in place: appended a digit at a time, each pays the string's room check and
  // length update, which the 32-bit build does through memory (a third of a listing).
  const std::size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  WriteHex(out.data() + at, bytes);
}
std::string Hex(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size() * 2);
  AppendHex(s, bytes);
  return s;
}
std::string Hex(const std::uint8_t* data, std::size_t size) {
  return Hex(std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string AsciiField(const std::uint8_t* data, std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i) s += (data[i] >= 0x20 && data[i] < 0x7F) ? char(data[i]) : '.';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace deckinfo
