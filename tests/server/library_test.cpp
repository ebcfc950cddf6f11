// The deliverable as a client sees it: loaded by path, reached only through its entry points.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <set>

#include "platform/com/activation.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/core/strings.h"
#include "server/typelib.h"
#include "tests/support/com_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using namespace vl::com;

// LibraryPath picks the library built for the test binary's own word size, libVelmora64.so when
// kIs64BitBuild holds and libVelmora32.so otherwise, and resolves it through vltest::BinaryPath.
std::string LibraryPath() { return vltest::BinaryPath(kIs64BitBuild ? "server/libVelmora64.so" : "server/libVelmora32.so"); }

// A load failure is recorded with the loader's detail text as its message, but the test is not
// stopped, so callers go on with whatever lib then holds.
ServerLibrary Load() {
  ServerLibrary lib;
  std::string detail;
  EXPECT_EQ(LoadServerLibrary(LibraryPath(), lib, &detail), S_OK) << detail;
  return lib;
}

// NewManage creates an object the way a client does: it gets the Manage class's factory from
// getClassObject, then asks that factory for the manage interface. If no factory comes back,
// CreateInstance is skipped and an empty pointer is returned, so callers check the result with
// ASSERT_TRUE.
ComPtr<IDispatch> NewManage(const ServerLibrary& lib) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(lib.getClassObject(Identity().manageClass, IClassFactory::kIid, factory.outVoid()), S_OK);
  ComPtr<IDispatch> manage;
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(nullptr, Identity().manageInterface, manage.outVoid()), S_OK);
  }
  return manage;
}

TEST(Library, HandsOutOnlyTheManageFactory) {
  const ServerLibrary lib = Load();
  // out starts by pointing at itself, a non-null value, so the next checks prove that
  // getClassObject writes null when it refuses instead of leaving out untouched.
  void* out = &out;
  EXPECT_EQ(lib.getClassObject(kFontListClass, IClassFactory::kIid, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // The Manage class is known here, but its class object is asked for as IDispatch instead of
  // IClassFactory, and that is refused with E_NOINTERFACE.
  EXPECT_EQ(lib.getClassObject(Identity().manageClass, IDispatch::kIid, &out), E_NOINTERFACE);
}

TEST(Library, FreshManageAnswersItsDefaults) {
  const ServerLibrary lib = Load();
  ComPtr<IDispatch> manage = NewManage(lib);
  ASSERT_TRUE(manage);
  // Each pair is a property name and the text its value reads as on a new object; numbers and
  // booleans are compared as text, for example JpegQuality 90 reads as "90" and KeepXMP reads as
  // "True".
  const std::pair<const char16_t*, const char16_t*> defaults[] = {
      {u"JpegQuality", u"90"},       {u"ColorDepth", u"24"},         {u"TextSize", u"16"},
      {u"HTTPTimeout", u"30"},       {u"OverwriteChr", u"~"},        {u"ReadImageNumber", u"1"},
      {u"IgnoreInputFileType", u"True"}, {u"OriginalImageType", u"-1"}, {u"KeepXMP", u"True"},
      {u"TransparentColor", u"FFFFFF"}, {u"Width", u"0"},          {u"Height", u"0"},
  };
  for (const auto& [name, expected] : defaults) {
    const auto r = vltest::Get(manage.get(), name);
    ASSERT_EQ(r.hr, S_OK) << U8(name);
    EXPECT_EQ(vltest::Text(r.value), expected) << U8(name);
  }
  const auto version = vltest::Get(manage.get(), u"Version");
  EXPECT_EQ(vltest::Text(version.value), kIs64BitBuild ? u"Velmora 8.5 (64 bit)" : u"Velmora 8.5 (32 bit)");
}

TEST(Library, FailingMemberReturnsUnexpectedWithItsMessageAndTheProgId) {
  const ServerLibrary lib = Load();
  ComPtr<IDispatch> manage = NewManage(lib);
  ASSERT_TRUE(manage);
  // Index 256 is one past 255, the highest index that reads successfully in manage_test, so this
  // read fails.
  const auto r = vltest::Call(manage.get(), u"TransparentArray", DISPATCH_PROPERTYGET, {Variant::Int32(256)}, false);
  EXPECT_EQ(r.hr, E_UNEXPECTED);
  // The failing read leaves an error object for the caller, whose source is the ProgID and whose
  // IID is the manage interface.
  const auto error = vltest::TakeErrorObject();
  ASSERT_TRUE(error.present);
  EXPECT_EQ(error.source, Identity().progId);
  EXPECT_EQ(error.description, u"Index out of range");
  EXPECT_EQ(error.iid, Identity().manageInterface);

  // A put with value 300, above 255, fails through the dispatch path, so the same E_UNEXPECTED
  // comes back as the scode of a DISP_E_EXCEPTION, together with the message and the ProgID, as a
  // script host would see it.
  const auto scripted = vltest::Put(manage.get(), u"TransparentArray", Variant::Int32(300), {Variant::Int32(0)});
  EXPECT_EQ(scripted.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(scripted.scode, E_UNEXPECTED);
  EXPECT_EQ(scripted.source, Identity().progId);
  EXPECT_EQ(scripted.description, u"Value must be in the range 0..255");
  // The object is still usable.
  EXPECT_EQ(vltest::Get(manage.get(), u"JpegQuality").value.get().i4, 90);
}

// canUnloadNow answers S_FALSE while any object or server lock is alive, and S_OK once every one
// is gone.
TEST(Library, CanUnloadOnlyWithoutObjectsAndLocks) {
  const ServerLibrary lib = Load();
  ASSERT_EQ(lib.canUnloadNow(), S_OK);
  ComPtr<IDispatch> manage = NewManage(lib);
  ComPtr<IDispatch> second = NewManage(lib);
  // Each CreateInstance makes a separate object, so two objects are counted.
  EXPECT_NE(manage.get(), second.get());
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
  manage.reset();
  // Releasing one of the two objects still leaves one alive.
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
  second.reset();
  EXPECT_EQ(lib.canUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(lib.getClassObject(Identity().manageClass, IClassFactory::kIid, factory.outVoid()), S_OK);
  // A server lock alone keeps the library loaded. The factory held here does not count as an
  // object, since canUnloadNow answers S_OK again after LockServer(0) while factory is still held.
  factory->LockServer(1);
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(lib.canUnloadNow(), S_OK);
}

// Points the registry at a file of the test for the lifetime of the object.
class ScopedRegistry {
 public:
  // path_ is built from dir_, so dir_ must stay declared before path_. Any earlier
  // VELMORA_REGISTRY value is saved so the destructor can put it back.
  ScopedRegistry() : path_(dir_.file("registry")) {
    const char* old = std::getenv("VELMORA_REGISTRY");
    if (old) saved_ = old;
    ::setenv("VELMORA_REGISTRY", path_.c_str(), 1);
  }
  // The variable is restored to its saved value, or removed if it was not set before, so tests
  // after this one see the environment they started with.
  ~ScopedRegistry() {
    if (saved_)
      ::setenv("VELMORA_REGISTRY", saved_->c_str(), 1);
    else
      ::unsetenv("VELMORA_REGISTRY");
  }
  RegistryData Read() const { return RegistryFile(path_).Read(); }
  const std::string& path() const { return path_; }

 private:
  vltest::TempDir dir_;
  std::string path_;
  std::optional<std::string> saved_;
};

TEST(Library, RegistrationWritesExactlyItsKeysAndUnregistrationRemovesThem) {
  const ServerLibrary lib = Load();
  ScopedRegistry registry;
  // An unrelated key is seeded first, to show that registration and unregistration leave other
  // keys alone.
  RegistryFile(registry.path()).Update([](RegistryData& r) { r.SetValue(u"HKEY_CLASSES_ROOT\\Other.Thing", u"", u"kept"); });
  ASSERT_EQ(lib.registerServer(), S_OK);

  // The registered server path is the library's resolved absolute path, so the expected value goes
  // through realpath as well.
  char real[PATH_MAX];
  ASSERT_TRUE(::realpath(LibraryPath().c_str(), real));
  const WideString path = Utf8ToWide(real);
  const WideString clsid = GuidToWide(Identity().manageClass);
  const WideString libid = GuidToWide(Identity().libraryId);
  const WideString cls = u"HKEY_CLASSES_ROOT\\CLSID\\" + clsid;
  const WideString tlb = u"HKEY_CLASSES_ROOT\\TypeLib\\" + libid + u"\\8.5";
  const WideString prog = WideString(u"HKEY_CLASSES_ROOT\\") + Identity().progId;
  // Each row holds a key, a value name (empty for the key's default value) and the data expected
  // under it.
  struct Value {
    WideString key, name, value;
  } expected[] = {
      {cls, u"", u"Manage Object"},
      {cls + u"\\InprocServer32", u"", path},
      {cls + u"\\InprocServer32", u"ThreadingModel", u"Both"},
      {cls + u"\\ProgID", u"", Identity().progId},
      {cls + u"\\Version", u"", u"8.5"},
      {cls + u"\\TypeLib", u"", libid},
      {prog, u"", u"Manage Object"},
      {prog + u"\\Clsid", u"", clsid},
      {tlb, u"", u"Velmora Library"},
      {tlb + u"\\0\\" + Identity().platformKey, u"", path},
      {tlb + u"\\FLAGS", u"", u"0"},
      {tlb + u"\\HELPDIR", u"", path.substr(0, path.rfind(u'/'))},
  };
  const RegistryData written = registry.Read();
  std::set<WideString> keys{u"HKEY_CLASSES_ROOT\\Other.Thing"};
  for (const Value& v : expected) {
    EXPECT_EQ(written.GetValue(v.key, v.name), v.value) << U8(v.key) << " " << U8(v.name);
    keys.insert(v.key);
  }
  const auto all = written.Keys();
  // The written keys must equal the expected keys plus the seeded one, so registration adds no key
  // beyond the rows above.
  EXPECT_EQ(std::set<WideString>(all.begin(), all.end()), keys);

  // A client finds the class by its ProgID.
  Guid found;
  // The ProgID lookup and CreateInstance read the registry file that ScopedRegistry points at, so
  // they show the written entries are enough to reach the server.
  ASSERT_EQ(ClsidFromProgId(Identity().progId, found), S_OK);
  EXPECT_EQ(found, Identity().manageClass);
  ComPtr<IDispatch> manage;
  ASSERT_EQ(CreateInstance(found, IDispatch::kIid, manage.outVoid()), S_OK);
  manage.reset();

  ASSERT_EQ(lib.unregisterServer(), S_OK);
  // After unregistration only the seeded key remains, and the ProgID no longer resolves.
  EXPECT_EQ(registry.Read().Keys(), std::vector<WideString>{u"HKEY_CLASSES_ROOT\\Other.Thing"});
  EXPECT_EQ(ClsidFromProgId(Identity().progId, found), CO_E_CLASSSTRING);
}

TEST(Library, RegistrationFailureLeavesTheRegistryAndSaysWhy) {
  const ServerLibrary lib = Load();
  ScopedRegistry registry;
  // These seven bytes cannot be read as a registry file.
  vltest::WriteBytes(registry.path(), {'[', 'b', 'r', 'o', 'k', 'e', 'n'});
  // Registration fails with SELFREG_E_CLASS and a description mentioning "damaged", and the file
  // is still exactly its seven bytes, so nothing was written over it.
  EXPECT_EQ(lib.registerServer(), SELFREG_E_CLASS);
  EXPECT_NE(U8(TakeErrorDescription()).find("damaged"), std::string::npos);
  EXPECT_EQ(vltest::ReadBytes(registry.path()).size(), 7u);
}

}  // namespace
}  // namespace vl::server
