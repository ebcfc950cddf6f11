// The FFO stream: the IPTC record alone, as FFO_Save writes it into a side file.
//
//   AA 01 <copyright flag> 00 00 00 <N> <URL: N - 1 pairs 00, character> 00 00 <IPTC-NAA data>
#include <algorithm>

#include "metadata/iptc/file_info.h"
#include "metadata/iptc/iptc_messages.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {
constexpr size_t kHeaderSize = 9;
// The URL's count byte holds its length plus one: longer URLs are cut so the count never wraps.
constexpr size_t kMaxURL = 254;
// No IPTC record comes near this; a larger stream is not an FFO stream.
constexpr int64_t kMaxFFOBytes = int64_t(64) << 20;
}  // namespace

void TFileInfo::SaveToStream(TStream& stream) const {
  // The datasets alone: the URL and the copyright flag have places of their own in the header.
  const std::vector<uint8_t> data = IPTCResource().DataBytes();

  const size_t urlLength = std::min(ImageURL.size(), kMaxURL);
  std::vector<uint8_t> out = {0xAA, 0x01, uint8_t(CopyrightFlag ? 1 : 0), 0, 0, 0, uint8_t(urlLength + 1)};
  for (size_t i = 0; i < urlLength; ++i) {
    out.push_back(0);
    out.push_back(uint8_t(ImageURL[i]));
  }
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), data.begin(), data.end());
  stream.WriteBytes(out);
}

void TFileInfo::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  enforce<EvlJPEGError>(size >= int64_t(kHeaderSize) && size <= kMaxFFOBytes, iptcmsg::kInvalidFileInfo);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  stream.ReadBuffer(bytes.data(), size);

  // Read into a fresh record: a stream that fails half-way leaves this one as it was.
  TFileInfo loaded;
  try {
    ByteReader r(bytes);
    r.skip(2);
    loaded.CopyrightFlag = r.u8() == 1;
    r.skip(3);
    const uint8_t n = r.u8();
    for (int i = 1; i < n; ++i) {
      r.skip(1);
      loaded.ImageURL += char16_t(r.u8());
    }
    r.skip(2);
    if (!r.eof()) {
      TApp14Segment app14;
      TBIMSegment& iptc = app14.AddBIMSegment();
      iptc.SetId(kIPTCResource);
      iptc.ReadIPTCData(r.bytes(r.remaining()));
      loaded.ReadFromAPP14(app14);
      loaded.HasFileInfo = true;
    }
  } catch (const Exception&) {
    throw EvlJPEGError(WideString(iptcmsg::kInvalidFileInfo));
  }
  *this = std::move(loaded);
}

}  // namespace vl
