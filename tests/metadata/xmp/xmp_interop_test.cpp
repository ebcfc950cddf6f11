// Packets exiftool writes, in its own forms (a description per namespace, structures as
// rdf:parseType="Resource", its own prefixes), read into the record, and packets we write read by
// exiftool: every field the record holds, both ways from one table.
#include <gtest/gtest.h>

#include <string>

#include "metadata/xmp/xmp_record.h"
#include "platform/core/strings.h"
#include "tests/metadata/xmp/xmp_exiftool_fields.h"
#include "tests/support/exiftool_testing.h"
#include "tests/support/testing.h"

using namespace vl;

TEST(InteropXmpRead, EveryFieldOfAPacketExiftoolWrites) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  const auto& rows = xmptest::RecordFields();
  const std::string args = dir.file("fields.args");
  vltest::WriteBytes(args, vltest::BytesOf(exiftool::Arguments(rows)));
  const std::string path = dir.file("exiftool.xmp");
  const auto r = vltest::Run("exiftool -q -o " + vltest::Quote(path) + " -@ " + vltest::Quote(args));
  ASSERT_EQ(r.status, 0) << r.output;
  // The packet holds the table's values as exiftool lists them.
  exiftool::ExpectListed(rows, exiftool::Values(path, "-XMP:all"));

  TXMP x;
  x.LoadFromFile(W(path));
  for (const xmptest::Row& row : rows) EXPECT_EQ(exiftool::Serialise(row.field.get(x)), row.value) << row.tag;

  // What we write back, exiftool reads as it read its own packet.
  const std::string ours = dir.file("ours.xmp");
  x.SaveToFile(W(ours));
  // Our packet keeps one description, so the tags come in another order: they are compared sorted.
  const std::string tags = " -a -G1 -s -XMP:all -x XMP-x:XMPToolkit -x XMP-rdf:About ";
  const std::string sort = " | LC_ALL=C sort";
  const std::string before = vltest::Run("exiftool" + tags + vltest::Quote(path) + sort, false).output;
  const std::string after = vltest::Run("exiftool" + tags + vltest::Quote(ours) + sort, false).output;
  EXPECT_GT(before.size(), 5000u);
  EXPECT_EQ(after, before);
}

TEST(InteropXmpWrite, ExiftoolReadsEveryFieldOfAPacketWeWrite) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  const auto& rows = xmptest::RecordFields();
  TXMP x;
  for (const xmptest::Row& row : rows) row.field.set(x, exiftool::Parse(row.value));
  const std::string ours = dir.file("ours.xmp");
  x.SaveToFile(W(ours));
  exiftool::ExpectListed(rows, exiftool::Values(ours, "-XMP:all"));
}
