// The registry of the component layer: the keys that servers write when they register (under
// HKEY_CLASSES_ROOT) and through which clients find a class by its ProgID. It lives in a text
// file: the path in VELMORA_REGISTRY, else $XDG_CONFIG_HOME/velmora/registry, else
// ~/.config/velmora/registry. Writers hold an exclusive lock on "<file>.lock" while they read,
// change and replace the file (through a temporary file and a rename), so concurrent
// registrations neither interleave nor leave a half-written file. Readers open the file and its
// lock read-only and create nothing, so an account that may only read them finds its classes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace vl::com {

inline constexpr const char16_t* kClassesRoot = u"HKEY_CLASSES_ROOT";

// Keys and their named text values. Key paths separate names with "\"; paths and value names
// compare without regard to ASCII case; the default value of a key has the empty name.
class RegistryData {
 public:
  void CreateKey(std::u16string_view key);
  void SetValue(std::u16string_view key, std::u16string_view name, std::u16string_view value);
  std::optional<WideString> GetValue(std::u16string_view key, std::u16string_view name = u"") const;
  // A key exists when it was created or has keys below it.
  bool KeyExists(std::u16string_view key) const;
  // Removes the key and everything below it; false when there was nothing.
  bool DeleteTree(std::u16string_view key);
  // The names of the keys right below a key.
  std::vector<WideString> SubKeyNames(std::u16string_view key) const;
  // Every created key, in sorted order.
  std::vector<WideString> Keys() const;
  bool empty() const { return keys_.empty(); }

  std::string Serialize() const;
  // Raises EReadError naming the line for text that is not a registry.
  static RegistryData Parse(std::string_view text);

  friend bool operator==(const RegistryData& a, const RegistryData& b) { return a.Serialize() == b.Serialize(); }

 private:
  struct Key {
    WideString path;
    std::vector<std::pair<WideString, WideString>> values;
  };
  std::map<WideString, Key> keys_;  // by upper-cased path
};

class RegistryFile {
 public:
  // The path from the environment, as described above.
  static std::string DefaultPath();
  explicit RegistryFile(std::string path = DefaultPath());

  const std::string& path() const { return path_; }
  // The registry as it stands (empty when the file does not exist yet). A registry that cannot
  // be read raises an error that names the file and the system's reason.
  RegistryData Read() const;
  // Reads, changes and writes the registry under the exclusive lock. The file is written only
  // when the edit changed something; a failing edit writes nothing.
  void Update(const std::function<void(RegistryData&)>& edit);

 private:
  std::string path_;
};

}  // namespace vl::com
