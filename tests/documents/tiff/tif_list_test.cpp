// The names the TIFF page routines write: ".tif" is added to a file's name without a TIFF
// extension, never to a name that reaches a descriptor or a device, however it is spelt.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "documents/tiff/tif_image.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

TEST(TIFFileNames, ADescriptorOrADeviceGetsNoExtension) {
  vltest::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  vltest::WriteBytes(dir.file("pages"), vltest::BytesOf("pages"));
  const struct {
    std::string name, written;
  } cases[] = {
      {"/dev/../dev/stdout", "/dev/../dev/stdout"},
      {"/proc/self/root/dev/stdout", "/proc/self/root/dev/stdout"},
      {"/proc/self/fd/1", "/proc/self/fd/1"},
      {"/dev/stdin", "/dev/stdin"},
      {"/dev/tty", "/dev/tty"},
      {dir.file("pipe"), dir.file("pipe")},
      {dir.file("pages"), dir.file("pages") + ".tif"},
      {dir.file("new"), dir.file("new") + ".tif"},
      {dir.file("pages.TIFF"), dir.file("pages.TIFF")},
      {dir.file("pages.jpg"), dir.file("pages.jpg") + ".tif"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(TIFFileName(W(c.name))), c.written) << c.name;
}

}  // namespace
}  // namespace vl
