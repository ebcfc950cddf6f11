/*
 * Implements the TXMP record's queries and entry points. Group tests hand the record and a
 * namespace (or a single property) to the xmp helpers, and the preview tests look into the packet
 * kept from the last read. Region edits work directly on MPRegionList. Stream and file reads
 * gather the bytes and pass them to ReadXMPBytes, which clears the record first.
 */
#include "metadata/xmp/xmp_record.h"

#include <algorithm>

#include "metadata/xml/xml_reader.h"
#include "metadata/xmp/xmp_merge.h"
#include "metadata/xmp/xmp_messages.h"
#include "metadata/xmp/xmp_properties.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"

namespace vl {

// The group tests walk the property table: a group is the namespace its properties are written in.
bool TXMP::IPTCCreatorContactInfo() const { return xmp::HoldsValue(*this, xmp::kCreatorContactInfo); }
// Each group test is the same call with its own namespace from the property table.
bool TXMP::HasIPTCCoreValues() const { return xmp::HoldsValuesIn(*this, xmp::Ns::IptcCore); }
bool TXMP::HasPhotoshopValues() const { return xmp::HoldsValuesIn(*this, xmp::Ns::Photoshop); }
bool TXMP::HasDCValues() const { return xmp::HoldsValuesIn(*this, xmp::Ns::Dc); }
bool TXMP::HasXMPRating() const { return xmp::HoldsValuesIn(*this, xmp::Ns::Xmp); }
bool TXMP::HasRightsValues() const { return xmp::HoldsValuesIn(*this, xmp::Ns::XmpRights); }
bool TXMP::HasMSRating() const { return xmp::HoldsValuesIn(*this, xmp::Ns::MicrosoftPhoto); }
bool TXMP::HasIPTCExtValues() const { return xmp::HoldsValuesIn(*this, xmp::Ns::IptcExt); }
bool TXMP::HasPLUSValues() const { return xmp::HoldsValuesIn(*this, xmp::Ns::Plus); }
bool TXMP::HasValues() const { return xmp::HoldsValues(*this); }

bool TXMP::HasPreviews() const {
  // A record of our own has no kept packet, and a record whose previews were dropped gives none
  // back; this check also guards the dereference of Kept() below.
  if (!Kept() || PreviewsDropped()) return false;
  // In the packet, or in the extended XMP it names (where a large packet puts them).
  const auto thumbnails = [](const auto& p) { return p.first == xmp::Ns::Xmp && p.second == xmp::kThumbnails; };
  const xmp::KeptPacket& kept = *Kept();
  // A pair matches only with namespace Xmp and local name kThumbnails; a match in either the
  // packet or its extension is enough.
  return std::any_of(kept.properties.begin(), kept.properties.end(), thumbnails) ||
         std::any_of(kept.extensionProperties.begin(), kept.extensionProperties.end(), thumbnails);
}

bool TXMP::HasPacketContent() const {
  // The Kept() test comes first, so KeepsProperties never sees a null packet.
  return HasValues() || !FilePreviews().empty() || (Kept() && xmp::KeepsProperties(*this, *Kept()));
}

void TXMP::UseFilePreviews(std::span<const uint8_t> filePacket) {
  // Dropping first makes HasPreviews false, so the file's pictures replace the record's own rather
  // than joining them.
  DropPreviews();
  read_.filePreviews = xmp::PreviewElement(filePacket);
}

int TXMP::AddMPRegion(const WideString& name) {
  TMPRegion r;
  r.Name = name;
  MPRegionList.push_back(std::move(r));
  // The new region is appended last: with two regions already, it returns 2.
  return MPRegionCount() - 1;
}

void TXMP::DeleteMPRegion(int index) {
  // enforce throws before the erase, so an index of -1 or of MPRegionCount() leaves the list
  // unchanged.
  enforce<EInvalidGraphic>(index >= 0 && index < MPRegionCount(), xmpmsg::kRegionIndexOutOfRange);
  MPRegionList.erase(MPRegionList.begin() + index);
}

bool TXMP::ReadXMPStream(TStream& stream) {
  Clear();
  // Clear has already run, so an oversized stream leaves the record empty and returns false; a
  // negative size cast to uint64_t is huge and fails the same way.
  if (uint64_t(stream.Size()) > kMaxXmlBytes) return false;
  stream.SetPosition(0);
  std::vector<uint8_t> bytes(size_t(stream.Size()));
  // An empty stream skips the read and passes zero bytes on.
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
  return ReadXMPBytes(bytes);
}

void TXMP::LoadFromFile(const WideString& fileName) {
  RequireExistingFile<EvlJPEGError>(fileName, fileName);
  // The result is ignored: bytes holding no packet leave the record cleared, without an error.
  ReadXMPBytes(ReadFileBytes(fileName));
}

void TXMP::SaveToFile(const WideString& fileName) const {
  TMemoryStream packet;
  // The whole packet is built in memory before the file is written.
  WriteXMPStream(packet);
  packet.SaveToFile(fileName);
}

}  // namespace vl
