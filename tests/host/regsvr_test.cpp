// velmora-regsvr registers, unregisters and lists the deliverable.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/host/host_fixture.h"

namespace {

using vltest::HostFixture;

TEST(Regsvr, RegistersAndUnregisters) {
  HostFixture fx;
  // Register writes the deliverable into the fixture's own registry file; that file's text must
  // hold the ProgId's Clsid key.
  const auto reg = fx.Register();
  ASSERT_EQ(reg.status, 0) << reg.err;
  EXPECT_NE(reg.out.find("DllRegisterServer succeeded"), std::string::npos);
  const auto bytes = vltest::ReadBytes(fx.registry());
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\" + vltest::ProgId() + "\\Clsid]"), std::string::npos);

  const auto unreg = fx.Register("-u");
  ASSERT_EQ(unreg.status, 0) << unreg.err;
  const auto after = vltest::ReadBytes(fx.registry());
  // Unregistering leaves the file with only its heading line rather than deleting it.
  EXPECT_EQ(std::string(after.begin(), after.end()), "; Velmora registry\n");

  const auto missing = fx.Run("host/velmora-regsvr", "/no/such/lib.so");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "velmora-regsvr: /no/such/lib.so: no such library\n");
}

TEST(Regsvr, ListsTheMemberTableWithoutTouchingTheRegistry) {
  HostFixture fx;
  const auto r = fx.Register("--list");
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the library, IManage and Manage identifiers depend on the bitness; TxowMode and IFontList
  // use one GUID for both builds.
  const bool is64 = VELMORA_BITS == 64;
  // Each piece is searched for as a substring of the listing; member lines begin with a newline
  // and two blanks, so a longer name ending the same way cannot match.
  for (const std::string& line : {
           std::string("library ") + (is64 ? "Velmora64 {9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B}" : "Velmora32 {4584DC80-FFBB-11D5-B309-0010B5407FD1}") +
               " 8.5 \"Velmora Library\"\n",
           std::string("interface IManage ") + (is64 ? "{09C86E7A-DAA8-44EC-A95E-02368A42E0ED}" : "{4584DC81-FFBB-11D5-B309-0010B5407FD1}"),
           std::string("\n  JpegQuality\t0x213\tget/put\t() -> long\n"),
           std::string("\n  Version\t0x200\tget\t() -> BSTR\n"),
           std::string("\n  TransparentArray\t0x159\tget/put\t(long Index) -> long\n"),
           std::string("\n  XMPPriority\t0x121\tget/put\t() -> BOOL\n"),
           std::string("\nenum TxowMode {F97D4009-8BC9-4759-B9E3-F5E39B74F420}\n  owAlways\t0\n  owNever\t1\n  owRename\t2\n"),
           std::string("\nclass Manage ") + (is64 ? "{56166B4F-2C4B-48F9-856C-4D66EC3C39B8}" : "{4584DC83-FFBB-11D5-B309-0010B5407FD1}") + " creatable",
           std::string("\ninterface IFontList {EFB45DF3-2434-40B0-AE2E-9733970B4B16}"),
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  // The fixture never registered here, so a missing registry file shows that --list neither
  // created nor wrote it.
  EXPECT_FALSE(std::filesystem::exists(fx.registry()));
}

}  // namespace

namespace {

// A library of the other bitness (the loader says only "wrong ELF class") is named for what it
// is, with the programs that load each library and the README's line that runs the 32-bit
// registration under qemu; registering it and creating its object say the same.
TEST(Regsvr, ALibraryOfTheOtherBitnessSaysWhichProgramsLoadIt) {
  REQUIRE_TOOL("cc");
  HostFixture fx;
  const int other = VELMORA_BITS == 64 ? 32 : 64;
  // The library built here holds just one variable and is named as the real library of the other
  // bitness would be, such as libVelmora32.so in a 64-bit build.
  const std::string source = fx.dir().file("empty.c"), library = fx.dir().file("libVelmora" + std::to_string(other) + ".so");
  vltest::WriteBytes(source, vltest::BytesOf("int velmora_other_bitness;\n"));
  const auto built = vltest::Run("cc -m" + std::to_string(other) + " -shared -o " + vltest::Quote(library) + " " +
                                 vltest::Quote(source));
  // Without a compiler that can target the other bitness, cc -m32 or -m64 fails, and the test is
  // skipped rather than failed.
  if (built.status != 0) GTEST_SKIP() << "no " << other << "-bit C compiler: " << built.output;
  const std::string what = library + " is a " + std::to_string(other) + "-bit library and this program is " +
                           std::to_string(VELMORA_BITS) + "-bit: ";
  const std::string qemuLine = "qemu-i386 build/x86/host/velmora-regsvr build/x86/server/libVelmora32.so";
  const std::string readme = vltest::TextOf(vltest::ReadBytes(std::string(VELMORA_SOURCE_DIR) + "/README.md"));
  // The message quotes this qemu command, so the README must still hold it as a whole line of its
  // own.
  ASSERT_NE(readme.find("\n" + qemuLine + "\n"), std::string::npos);

  const auto registered = fx.Run("host/velmora-regsvr", vltest::Quote(library));
  EXPECT_EQ(registered.status, 1);
  // rfind from position 0 matches only at the start, so the error must begin with the program name
  // and the bitness sentence.
  EXPECT_EQ(registered.err.rfind("velmora-regsvr: " + what, 0), 0u) << registered.err;
  for (const char* names : {"libVelmora64.so loads into the 64-bit velmora-host and velmora-regsvr (make build64, build/x64/host)",
                            "libVelmora32.so into the 32-bit ones (make build32, build/x86/host)"})
    EXPECT_NE(registered.err.find(names), std::string::npos) << registered.err;
  EXPECT_NE(registered.err.find(qemuLine + "\n"), std::string::npos) << registered.err;
  // The loader's own wording must be replaced, not passed through.
  EXPECT_EQ(registered.err.find("wrong ELF class"), std::string::npos) << registered.err;

  // The same library named by the registry of a registered class: the host's CreateObject.
  ASSERT_EQ(fx.Register().status, 0);
  std::string registry = vltest::TextOf(vltest::ReadBytes(fx.registry()));
  const std::string own = vltest::LibraryPath();
  // After each replacement the search resumes past the inserted path, so text that contains the
  // old path is not found again and replaced twice.
  for (size_t at = 0; (at = registry.find(own, at)) != std::string::npos; at += library.size())
    registry.replace(at, own.size(), library);
  vltest::WriteBytes(fx.registry(), vltest::BytesOf(registry));
  const auto created = fx.Script("var m = Server.CreateObject('" + vltest::ProgId() + "');\n");
  EXPECT_EQ(created.status, 1);
  EXPECT_NE(created.err.find(":1: Server.CreateObject failed for \"" + vltest::ProgId() + "\": "), std::string::npos)
      << created.err;
  // CreateObject puts the same bitness text in parentheses after its own failure prefix, with the
  // qemu line just before the closing parenthesis.
  EXPECT_NE(created.err.find(" (" + what), std::string::npos) << created.err;
  EXPECT_NE(created.err.find(qemuLine + ")\n"), std::string::npos) << created.err;
}

}  // namespace
