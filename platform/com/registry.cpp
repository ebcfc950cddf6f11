/*
 * Keeps a registry of keys holding named string values, in memory and as a text file. RegistryData
 * stores each key in a map ordered by its upper-case path, so lookups ignore case while a key
 * keeps the spelling it was first created with. Serialize and Parse turn that map into bracketed
 * sections of quoted name=value lines and back. RegistryFile chooses the file's path, reads it
 * under a shared lock, and runs each edit as one read, edit and write under an exclusive lock.
 */
#include "platform/com/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl::com {

namespace {

// Written as the first line by Serialize; Parse skips it like any other line that starts with ';'.
constexpr const char* kHeader = "; Velmora registry";

// For example "\A\\B\" becomes "A\B".
WideString Normalize(std::u16string_view key) {
  // Surrounding and doubled separators do not name keys of their own.
  WideString out;
  for (char16_t c : key) {
    if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

// Encodes as UTF-8 and escapes only the quote, backslash, newline and carriage return, so each
// value fits on one line, e.g. a"b becomes "a\"b".
std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  for (char c : WideToUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text at pos; false when it is not one.
bool Unquote(std::string_view line, size_t& pos, WideString& out) {
  // On success pos ends just past the closing quote, so the caller can check what follows it.
  if (pos >= line.size() || line[pos] != '"') return false;
  std::string text;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return TryUtf8ToWideStrict(text, out);
    }
    if (c == '\\') {
      if (++pos >= line.size()) return false;
      switch (line[pos]) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case '"': case '\\': c = line[pos]; break;
        // Any escape that Quote never writes marks the line as damaged.
        default: return false;
      }
    }
    text += c;
  }
  return false;
}

// Line numbers count from 1 and include blank and comment lines.
[[noreturn]] void RaiseDamaged(size_t line) {
  throw EReadError(Format("The registry file is damaged (line %zu).", line));
}

// Holds a lock on "<registry>.lock" for its lifetime. A writer's lock is exclusive and creates the
// lock file. A reader's is shared and needs only read access to the lock file, so an account that
// may read the registry but not write it (a web server's) still reads. Since a writer replaces the
// registry with a rename, any read sees one whole file: a reader that cannot open or lock the lock
// file (no registration has made it yet, or it is not the reader's to read) reads without it.
class FileLock {
 public:
  FileLock(const std::string& registry, bool exclusive) {
    const std::string path = registry + ".lock";
    // Only a writer may create the lock file; a reader opens it read-only.
    fd_ = exclusive ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      if (exclusive) RaiseFileCreateError(Utf8ToWide(path), errno);
      return;
    }
    // A signal that interrupts the wait restarts it; a reader that cannot lock goes on with no
    // lock.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd_);
      fd_ = -1;
      if (exclusive) RaiseFileOpenError(Utf8ToWide(path), err);
      return;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

RegistryData ReadUnlocked(const std::string& path) {
  struct stat st;
  // A registry that does not exist yet reads as empty.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
  const std::vector<uint8_t> bytes = ReadFileBytes(Utf8ToWide(path));
  return RegistryData::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

void RegistryData::CreateKey(std::u16string_view key) {
  const WideString path = Normalize(key);
  if (path.empty()) return;
  // The map key is the upper-cased path; a later call in another case, such as "SOFTWARE\x" after
  // "Software\X", reuses the entry and keeps the first spelling.
  Key& k = keys_[UpperCase(path)];
  if (k.path.empty()) k.path = path;
}

void RegistryData::SetValue(std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  CreateKey(key);
  const WideString path = Normalize(key);
  if (path.empty()) return;
  Key& k = keys_[UpperCase(path)];
  // Names match without regard to case; a match keeps its first spelling and takes the new value,
  // and a new name goes after the existing ones.
  for (auto& [n, v] : k.values) {
    if (SameText(n, name)) {
      v.assign(value);
      return;
    }
  }
  k.values.emplace_back(WideString(name), WideString(value));
}

std::optional<WideString> RegistryData::GetValue(std::u16string_view key, std::u16string_view name) const {
  auto it = keys_.find(UpperCase(Normalize(key)));
  if (it == keys_.end()) return std::nullopt;
  for (const auto& [n, v] : it->second.values)
    if (SameText(n, name)) return v;
  return std::nullopt;
}

bool RegistryData::KeyExists(std::u16string_view key) const {
  const WideString upper = UpperCase(Normalize(key));
  if (upper.empty()) return false;
  auto it = keys_.lower_bound(upper);
  if (it == keys_.end()) return false;
  const WideString& k = it->first;
  // True when the key itself is stored, or when the first stored key at or after it lies below it,
  // so a key that exists only as a parent of deeper keys also counts.
  return k == upper || (k.size() > upper.size() && k.compare(0, upper.size(), upper) == 0 && k[upper.size()] == u'\\');
}

bool RegistryData::DeleteTree(std::u16string_view key) {
  const WideString upper = UpperCase(Normalize(key));
  if (upper.empty()) return false;
  bool removed = false;
  for (auto it = keys_.lower_bound(upper); it != keys_.end();) {
    const WideString& k = it->first;
    const bool below = k == upper || (k.size() > upper.size() && k.compare(0, upper.size(), upper) == 0 &&
                                      k[upper.size()] == u'\\');
    if (!below) {
      // Keys below `upper` sort right after it, except for siblings such as "A B" before "A\B".
      if (k.compare(0, upper.size(), upper) != 0) break;
      ++it;
      continue;
    }
    it = keys_.erase(it);
    removed = true;
  }
  return removed;
}

std::vector<WideString> RegistryData::SubKeyNames(std::u16string_view key) const {
  const WideString parent = Normalize(key);
  // An empty parent gives an empty prefix, which lists the top-level names.
  const WideString prefix = parent.empty() ? WideString() : UpperCase(parent) + u'\\';
  std::vector<WideString> names;
  std::set<WideString> seen;
  for (const auto& [upper, k] : keys_) {
    if (upper.size() <= prefix.size() || upper.compare(0, prefix.size(), prefix) != 0) continue;
    // Names come from the stored spelling and are cut at the next separator, so "A\B\C" lists "B"
    // under "A" even when "A\B" was never created itself.
    const size_t end = k.path.find(u'\\', prefix.size());
    WideString name = k.path.substr(prefix.size(), end == WideString::npos ? WideString::npos : end - prefix.size());
    // Names that differ only in case are listed once, in the spelling of the first key in map
    // order.
    if (seen.insert(UpperCase(name)).second) names.push_back(std::move(name));
  }
  return names;
}

std::vector<WideString> RegistryData::Keys() const {
  std::vector<WideString> out;
  for (const auto& [upper, k] : keys_) out.push_back(k.path);
  return out;
}

std::string RegistryData::Serialize() const {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [upper, k] : keys_) {
    out += "\n[" + WideToUtf8(k.path) + "]\n";
    // The unnamed (default) value is written as @ without quotes.
    for (const auto& [n, v] : k.values) out += (n.empty() ? std::string("@") : Quote(n)) + "=" + Quote(v) + "\n";
  }
  return out;
}

RegistryData RegistryData::Parse(std::string_view text) {
  RegistryData data;
  WideString current;
  size_t lineNo = 0;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++lineNo;
    // Lines ending in CRLF read the same as lines ending in LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      WideString key;
      // A section header must be bracketed, decode as strict UTF-8 and name a key that is not
      // empty after normalizing.
      if (line.back() != ']' || !TryUtf8ToWideStrict(line.substr(1, line.size() - 2), key) ||
          Normalize(key).empty())
        RaiseDamaged(lineNo);
      current = key;
      data.CreateKey(current);
      continue;
    }
    // A value line before any section header belongs to no key.
    if (current.empty()) RaiseDamaged(lineNo);
    size_t pos = 0;
    WideString name, value;
    // A bare @ stands for the empty name, as Serialize writes it.
    if (line[0] == '@')
      pos = 1;
    else if (!Unquote(line, pos, name))
      RaiseDamaged(lineNo);
    if (pos >= line.size() || line[pos] != '=') RaiseDamaged(lineNo);
    ++pos;
    // The value must end the line; anything after its closing quote is damage.
    if (!Unquote(line, pos, value) || pos != line.size()) RaiseDamaged(lineNo);
    data.SetValue(current, name, value);
  }
  return data;
}

std::string RegistryFile::DefaultPath() {
  // The path is taken from VELMORA_REGISTRY first, then from an absolute XDG_CONFIG_HOME, then
  // from the home folder, e.g. HOME=/home/u gives /home/u/.config/velmora/registry.
  if (const char* p = std::getenv("VELMORA_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return std::string(x) + "/velmora/registry";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    // getpwuid_r: getpwuid hands every thread one record.
    passwd record;
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &record, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) throw EFOpenError(u"No home folder to keep the registry in; set VELMORA_REGISTRY.");
  return home + "/.config/velmora/registry";
}

RegistryFile::RegistryFile(std::string path) : path_(std::move(path)) {}

RegistryData RegistryFile::Read() const {
  struct stat st;
  // Checked before locking, so reading a registry that does not exist leaves no lock file behind.
  if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT) return {};
  FileLock lock(path_, false);
  return ReadUnlocked(path_);
}

void RegistryFile::Update(const std::function<void(RegistryData&)>& edit) {
  const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    // Errors are ignored here; a folder that cannot be made makes the lock file fail to open,
    // which raises.
    std::filesystem::create_directories(parent, ec);
  }
  // The lock is held through the read, the edit and the write, so two updates in turn never lose
  // each other's changes.
  FileLock lock(path_, true);
  RegistryData data = ReadUnlocked(path_);
  const std::string before = data.Serialize();
  edit(data);
  const std::string after = data.Serialize();
  // An edit that changes nothing leaves the file untouched.
  if (after == before) return;
  WriteFileBytes(Utf8ToWide(path_), std::span(reinterpret_cast<const uint8_t*>(after.data()), after.size()));
}

}  // namespace vl::com
