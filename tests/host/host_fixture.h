// Runs velmora-host and velmora-regsvr of this build against a registry of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/streams.h"
#include "platform/graphics/bitmap.h"
#include "tests/support/testing.h"

namespace vltest {

inline std::string LibraryPath() {
  return BinaryPath(VELMORA_BITS == 64 ? "server/libVelmora64.so" : "server/libVelmora32.so");
}
inline std::string ProgId() { return VELMORA_BITS == 64 ? "Velmora64.Manage" : "Velmora32.Manage"; }

// A 3 x 2 BMP file with one red pixel at (1, 1); returns its bytes.
inline std::vector<uint8_t> WriteSampleBmp(const std::string& path) {
  vl::TBitmap picture(3, 2, vl::pf24bit);
  picture.SetPixelColor(1, 1, vl::RGBColor(200, 10, 30));
  vl::TMemoryStream bmp;
  picture.SaveToStream(bmp);
  WriteBytes(path, bmp.Bytes());
  return bmp.Bytes();
}

// A file of examples/.
inline std::vector<uint8_t> ExampleBytes(const std::string& name) {
  return ReadBytes(std::string(VELMORA_SOURCE_DIR) + "/examples/" + name);
}
// An example script as the fixture runs it: with the object of this build's library.
inline std::string ExampleScript(const std::string& name) {
  std::string script = TextOf(ExampleBytes(name));
  const std::string object = "Velmora64.Manage";
  for (size_t at = 0; (at = script.find(object, at)) != std::string::npos; at += ProgId().size())
    script.replace(at, object.size(), ProgId());
  return script;
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A temporary folder with a registry in which the deliverable is registered.
class HostFixture {
 public:
  HostFixture() : registry_(dir_.file("registry")) {}
  const TempDir& dir() const { return dir_; }
  // Copies a sample file of examples/ into the folder; returns its path there.
  std::string CopyExample(const std::string& name) const {
    WriteBytes(dir_.file(name), ExampleBytes(name));
    return dir_.file(name);
  }
  const std::string& registry() const { return registry_; }

  // Runs one of our programs from the temporary folder, with the environment's assignments
  // ("NAME=value ...") added; standard error apart.
  ProgramRun Run(const std::string& program, const std::string& args, const std::string& environment = "") const {
    const std::string err = dir_.file("stderr.txt");
    const CommandResult r =
        vltest::Run("cd " + Quote(dir_.path().string()) + " && VELMORA_REGISTRY=" + Quote(registry_) + " " +
                        environment + " " + OurProgram(program) + " " + args + " 2>" + Quote(err),
                    false);
    return {r.status, r.output, [&] {
              auto bytes = ReadBytes(err);
              return std::string(bytes.begin(), bytes.end());
            }()};
  }
  ProgramRun Register(const std::string& flag = "") const {
    return Run("host/velmora-regsvr", flag + (flag.empty() ? "" : " ") + Quote(LibraryPath()));
  }
  // Writes the script into the folder and runs it.
  ProgramRun Script(const std::string& source, const std::string& options = "", const std::string& args = "",
                    const std::string& environment = "") const {
    const std::string path = dir_.file("script.js");
    WriteBytes(path, std::vector<uint8_t>(source.begin(), source.end()));
    return Run("host/velmora-host", options + " script.js " + args, environment);
  }

 private:
  TempDir dir_;
  std::string registry_;
};

// What every example test does first: an example of examples/ run in a folder of its own, with
// the deliverable registered and the samples the example reads copied in beside it (where
// Server.MapPath finds them); what it writes lands in the same folder, its working folder.
class ExampleRun : public HostFixture {
 public:
  ExampleRun(const std::string& name, const std::vector<std::string>& samples = {}, const std::string& args = "",
             const std::string& options = "")
      : run_(Start(name, samples, args, options)) {}
  const std::string& out() const { return run_.out; }

  // Whether the example ran to its end and printed each of the texts (of none: ran to its end);
  // with what it wrote to standard error, or its output, when not.
  ::testing::AssertionResult Printed(std::initializer_list<std::string_view> texts = {}) const {
    if (run_.status != 0)
      return ::testing::AssertionFailure() << "the example ended with " << run_.status << ":\n" << run_.err;
    for (const std::string_view text : texts)
      if (run_.out.find(text) == std::string::npos)
        return ::testing::AssertionFailure() << "not printed: \"" << text << "\"\n" << run_.out;
    return ::testing::AssertionSuccess();
  }

 private:
  ProgramRun Start(const std::string& name, const std::vector<std::string>& samples, const std::string& args,
                   const std::string& options) const {
    const ProgramRun registered = Register();
    if (registered.status != 0) return registered;
    for (const std::string& sample : samples) CopyExample(sample);
    return Script(ExampleScript(name), options, args);
  }

  ProgramRun run_;
};

}  // namespace vltest
