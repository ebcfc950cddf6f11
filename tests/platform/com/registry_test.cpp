/*
 * Tests RegistryData, an in-memory tree of keys holding named string values with a text form, and
 * RegistryFile, which stores that data in a file. Keys and value names compare without regard to
 * case, a trailing backslash is ignored, and the empty name is the key's default value. Serialize
 * and Parse round-trip escaped quotes, backslashes and newlines, and Parse refuses damaged text
 * with an EReadError naming the line. Update applies an edit under a lock file, so concurrent
 * writers lose nothing, and a failing edit or a damaged file leaves the file as it was. Read takes
 * no lock and creates nothing.
 */
#include "platform/com/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

namespace vl::com {
namespace {

TEST(Registry, KeysIgnoreCaseAndValuesSurviveTheTextForm) {
  RegistryData r;
  r.SetValue(u"HKEY_CLASSES_ROOT\\App.Thing", u"", u"Say \"hi\"\\now\nnext");
  // Another case and a trailing backslash address the same key; "mode" then replaces "Mode",
  // because value names ignore case.
  r.SetValue(u"hkey_classes_root\\APP.THING\\", u"Mode", u"Both");
  r.SetValue(u"HKEY_CLASSES_ROOT\\App.Thing", u"mode", u"Apartment");
  r.CreateKey(u"HKEY_CLASSES_ROOT\\Empty");
  EXPECT_EQ(r.GetValue(u"HKEY_CLASSES_ROOT\\app.thing"), u"Say \"hi\"\\now\nnext");
  EXPECT_EQ(r.GetValue(u"HKEY_CLASSES_ROOT\\App.Thing", u"MODE"), u"Apartment");
  // Keys lists only the two keys created, App.Thing and Empty; their parent is not among them, yet
  // KeyExists reports it.
  EXPECT_EQ(r.Keys().size(), 2u);

  const RegistryData back = RegistryData::Parse(r.Serialize());
  // The round trip also keeps a key that has no values.
  EXPECT_EQ(back, r);
  EXPECT_TRUE(back.KeyExists(u"HKEY_CLASSES_ROOT\\Empty"));
  EXPECT_TRUE(back.KeyExists(u"HKEY_CLASSES_ROOT"));
}

TEST(Registry, DeletingATreeLeavesItsNeighbours) {
  RegistryData r;
  for (const char16_t* k : {u"R\\A", u"R\\A\\B", u"R\\A\\B\\C", u"R\\A B", u"R\\A.X", u"R\\AB", u"R\\B"}) r.CreateKey(k);
  // Deleting r\a removes A and its descendants, matched without case, but not the siblings that
  // merely start with "A".
  EXPECT_TRUE(r.DeleteTree(u"r\\a"));
  EXPECT_EQ(r.Keys(), (std::vector<WideString>{u"R\\A B", u"R\\A.X", u"R\\AB", u"R\\B"}));
  // Nothing is left under that name, so a second delete reports false.
  EXPECT_FALSE(r.DeleteTree(u"R\\A"));
  EXPECT_EQ(r.SubKeyNames(u"R"), (std::vector<WideString>{u"A B", u"A.X", u"AB", u"B"}));
  r.CreateKey(u"R\\B\\Deep\\Er");
  // Only immediate children are listed: Deep, not Deep\Er.
  EXPECT_EQ(r.SubKeyNames(u"R\\B"), std::vector<WideString>{u"Deep"});
}

TEST(Registry, DamagedTextIsRefusedWithItsLine) {
  // In order: a value before any key, an unquoted value, an unclosed string, the unknown escape
  // \q, a line of no known form, and an unclosed key bracket.
  const char* cases[] = {
      "@=\"value before any key\"\n",
      "[K]\n@=unquoted\n",
      "[K]\n\"name\"=\"open\n",
      "[K]\n\"bad \\q escape\"=\"x\"\n",
      "[K]\nrubbish\n",
      "[K\n",
  };
  for (const char* text : cases) {
    try {
      RegistryData::Parse(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << e.what();
    }
  }
}

TEST(RegistryFile, ConcurrentWritersLoseNothing) {
  vltest::TempDir dir;
  // The sub directory does not exist yet, and reading a missing registry gives empty data.
  RegistryFile file(dir.file("sub/registry"));
  EXPECT_TRUE(file.Read().empty());
  std::vector<std::thread> writers;
  // 8 writers × 5 keys = 40 distinct keys; any lost update would leave fewer.
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&file, i] {
      for (int j = 0; j < 5; ++j)
        file.Update([&](RegistryData& r) { r.SetValue(Format("R\\Writer%d\\Key%d", i, j), u"", u"x"); });
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(file.Read().Keys().size(), 40u);
}

TEST(RegistryFile, AFailingEditOrADamagedFileChangesNothing) {
  vltest::TempDir dir;
  RegistryFile file(dir.file("registry"));
  file.Update([](RegistryData& r) { r.SetValue(u"R\\K", u"", u"kept"); });
  const auto before = vltest::ReadBytes(file.path());
  EXPECT_THROW(file.Update([](RegistryData& r) {
    r.DeleteTree(u"R");
    // The edit throws after DeleteTree, so it is discarded and the saved bytes must still match.
    throw EVelmoraError(u"stop");
  }),
               EVelmoraError);
  EXPECT_EQ(vltest::ReadBytes(file.path()), before);

  vltest::WriteBytes(file.path(), {'[', 'x'});
  // Update parses the existing file before editing, so the damaged text throws EReadError and the
  // two bytes stay as they were.
  EXPECT_THROW(file.Update([](RegistryData& r) { r.CreateKey(u"R\\New"); }), EReadError);
  EXPECT_EQ(vltest::ReadBytes(file.path()), (std::vector<uint8_t>{'[', 'x'}));
}

// A reader may be an account that can read the registry and nothing more (a web server's): it
// opens nothing for writing and creates nothing, also when no lock file is there.
TEST(RegistryFile, ReadingCreatesNothingAndNeedsNoLockFile) {
  vltest::TempDir dir;
  RegistryFile file(dir.file("registry"));
  EXPECT_TRUE(file.Read().empty());
  // Reading a missing registry creates no lock file; the first Update creates one.
  EXPECT_FALSE(std::filesystem::exists(file.path() + ".lock"));
  file.Update([](RegistryData& r) { r.SetValue(u"R\\K", u"", u"v"); });
  ASSERT_TRUE(std::filesystem::exists(file.path() + ".lock"));
  for (bool withLock : {true, false}) {
    if (!withLock) std::filesystem::remove(file.path() + ".lock");
    EXPECT_EQ(file.Read().GetValue(u"R\\K"), u"v") << withLock;
    // Reads work with the lock file present or absent and never recreate it.
    EXPECT_EQ(std::filesystem::exists(file.path() + ".lock"), withLock);
  }
  // A registration afterwards takes its lock again.
  file.Update([](RegistryData& r) { r.SetValue(u"R\\K", u"", u"w"); });
  EXPECT_EQ(file.Read().GetValue(u"R\\K"), u"w");
}

TEST(RegistryFile, ARegistryThatCannotBeReadIsNamedWithTheReason) {
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("plain"), {'x'});
  std::filesystem::create_directories(dir.file("folder/registry"));
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{dir.file("plain/registry"), "Not a directory"}, {dir.file("folder/registry"), "Is a directory"}};
  for (const auto& c : cases) {
    try {
      RegistryFile(c.path).Read();
      ADD_FAILURE() << "read: " << c.path;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.path + "\". " + c.reason);
    }
  }
}

TEST(RegistryFile, PathComesFromTheEnvironment) {
  struct Env {
    const char* registry;
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/r/reg", "/x", "/h", "/r/reg"},
      {"", "/x", "/h", "/x/velmora/registry"},
      {nullptr, "relative", "/h", "/h/.config/velmora/registry"},
      {nullptr, nullptr, "/h", "/h/.config/velmora/registry"},
  };
  // The current values are saved and restored afterwards, so later tests see the environment
  // unchanged.
  auto save = [](const char* n) { const char* v = std::getenv(n); return v ? std::optional<std::string>(v) : std::nullopt; };
  const auto r0 = save("VELMORA_REGISTRY"), x0 = save("XDG_CONFIG_HOME"), h0 = save("HOME");
  // nullptr unsets the variable instead of setting it to empty.
  auto set = [](const char* n, const char* v) { v ? ::setenv(n, v, 1) : ::unsetenv(n); };
  for (const Env& e : cases) {
    set("VELMORA_REGISTRY", e.registry);
    set("XDG_CONFIG_HOME", e.xdg);
    set("HOME", e.home);
    EXPECT_EQ(RegistryFile::DefaultPath(), e.expected);
  }
  set("VELMORA_REGISTRY", r0 ? r0->c_str() : nullptr);
  set("XDG_CONFIG_HOME", x0 ? x0->c_str() : nullptr);
  set("HOME", h0 ? h0->c_str() : nullptr);
}

}  // namespace
}  // namespace vl::com
