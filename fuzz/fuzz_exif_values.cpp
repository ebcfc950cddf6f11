// fuzz-links: velmora_metadata
// The value texts scripts hand to the EXIF record: the first byte chooses a row of the tag table,
// the rest (UTF-8) is the value. A value the record stores must be one its writer can encode; the
// user comment and XP texts read back as written; the rational and date readers raise nothing but
// their conversion error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "metadata/exif.h"
#include "metadata/value_conversions.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const vl::TExifLookupRecord& row = vl::ExifLookupTable()[data[0] % vl::kExifLookupSize];
  const vl::WideString value = vl::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  vl::TExif exif;
  if (exif.SetValue(row.TagName, value)) {
    if (exif.ValueOf(row.TagName).empty() && row.DataType != vl::ifdASCII) __builtin_trap();
    const int stored = exif.Count();
    exif.VerifyExifData();
    if (exif.Count() != stored) __builtin_trap();  // the writer can encode every stored line
    vl::TMemoryStream out;
    exif.GetOutput(out, false);
  } else if (exif.Count() != 0) {
    __builtin_trap();  // a refused value changes nothing
  }

  vl::TExif texts;
  texts.WriteUserComment(value);
  if (texts.ReadUserComment() != value) __builtin_trap();
  texts.WriteXPInfo(u"XPTitle", value);
  if (!value.empty() && texts.ReadXPInfo(u"xptitle") != value) __builtin_trap();

  try {
    vl::RationalTextToReal(value);
  } catch (const vl::EConvertError&) {
  }
  try {
    vl::ExifTextToDateTime(value);
  } catch (const vl::EConvertError&) {
  }
  return 0;
}
