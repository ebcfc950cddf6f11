// The XMP record: the IPTC Core, Photoshop, Dublin Core, XMP basic, XMP Rights Management,
// Microsoft Photo, IPTC Extension and PLUS properties the system understands, and the people-tag
// regions. Every container of XMP (JPEG APP1, PNG, PSD, TIFF, side files) reads and writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/xmp/xmp_structures.h"
#include "metadata/marked_text.h"
#include "platform/core/streams.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"

namespace vl {

namespace xmp {
struct KeptPacket;
}

class TXMP {
 public:
  // Empties every text, list and structure list, zeroes the numbers and dates, drops the regions.
  void Clear() { *this = TXMP(); }
  // Makes this record a deep copy of source: every value, list, structure and region.
  void Assign(const TXMP& source) {
    if (this != &source) *this = source;
  }

  // Group tests, one a namespace of the property table: whether the record holds a value for a
  // property written in it (IPTC Core, Photoshop, Dublin Core, XMP basic, XMP Rights Management,
  // Microsoft Photo, IPTC Extension, PLUS).
  bool HasIPTCCoreValues() const;
  bool HasPhotoshopValues() const;
  bool HasDCValues() const;
  bool HasXMPRating() const;
  bool HasRightsValues() const;
  bool HasMSRating() const;
  bool HasIPTCExtValues() const;
  bool HasPLUSValues() const;
  // Any group test true, or at least one region.
  bool HasValues() const;
  // True when a packet written now holds a property: the record has values, or the packet it was
  // read from holds properties that a write gives back as they were, or it gives a file's own
  // pictures (UseFilePreviews). The writers of every container test this, so that a packet of
  // other schemas alone is not lost.
  bool HasPacketContent() const;
  bool IPTCCreatorContactInfo() const;

  bool Marked() const { return MarkedTextIsTrue(MarkedString); }
  void SetMarked(bool value) { MarkedString = MarkedText(value); }
  bool MarkedDefined() const { return MarkedTextIsDefined(MarkedString); }
  void SetMarkedDefined(bool value) { SetMarkedTextDefined(MarkedString, value); }

  bool HasMPRegions() const { return !MPRegionList.empty(); }
  int MPRegionCount() const { return int(MPRegionList.size()); }
  // Appends a region with that name and a zero rectangle; returns its index.
  int AddMPRegion(const WideString& name);
  // EInvalidGraphic "Index out of range." outside the list; nothing changes then.
  void DeleteMPRegion(int index);
  void ClearMPRegions() { MPRegionList.clear(); }

  // Clears the record and reads one XMP packet from the whole stream. A packet that is not
  // well-formed XML, or holds no XMP, leaves the record empty without an error; the result says
  // whether there was a packet to read. The packet is kept with the record (and its copies) until
  // the record is cleared or read again.
  bool ReadXMPStream(TStream& stream);
  bool ReadXMPBytes(std::span<const uint8_t> bytes);
  // Appends the packet at the stream's position. A record read from a packet is written back into
  // it: the properties whose value changed since the read are replaced, the others come back as
  // they were. The pointer to a JPEG file's extended XMP read with the packet goes: no other
  // container holds the extension.
  void WriteXMPStream(TStream& stream) const;
  // The same for a JPEG file: while the record holds unchanged what the extended XMP read with the
  // packet holds, the packet keeps its pointer and the extension's segments, as they stood, are
  // appended to extendedSegments; otherwise the pointer goes with them.
  void WriteXMPStream(TStream& stream, std::vector<uint8_t>& extendedSegments) const;
  // The packet the record was read from; null for a record of our own.
  const xmp::KeptPacket* Kept() const { return read_.kept.get(); }
  // A packet may hold small pictures of the image's pixels (xmp:Thumbnails), which nothing here
  // can make anew: whether the packet read holds them and a write would give them back, and the
  // end of them in every later write of this record and its copies, once they no longer show the
  // image.
  bool HasPreviews() const;
  void DropPreviews() { read_.previewsDropped = true; }
  bool PreviewsDropped() const { return read_.previewsDropped; }
  // A metadata rewrite leaves a file its own pictures of its pixels: the record written into it
  // drops its own and gives those of the file's packet (its xmp:Thumbnails as they stand there) in
  // their place, in a packet of their own when the record has nothing else to write.
  void UseFilePreviews(std::span<const uint8_t> filePacket);
  std::string_view FilePreviews() const { return read_.filePreviews; }
  // The GUID the packet read names its extended XMP by (xmpNote:HasExtendedXMP); empty without
  // one.
  std::string_view ExtendedXMPGuid() const;
  // Keeps the extended XMP of a JPEG file with the packet read, to be written back with it: the
  // APP1 segments of the GUID the packet names (marker and length included, in file order) and
  // the extended packet they hold put together (empty when the parts do not make one).
  void KeepExtendedXMP(std::vector<uint8_t> segments, std::span<const uint8_t> extendedPacket);
  // EvlJPEGError "File not found: <name>" when the file does not exist (the record unchanged).
  void LoadFromFile(const WideString& fileName);
  void SaveToFile(const WideString& fileName) const;

  bool operator==(const TXMP&) const = default;

  WideString IPTCCiAdrCity, IPTCCiAdrCtry, IPTCCiAdrExtadr, IPTCCiAdrPcode, IPTCCiAdrRegion, IPTCCiEmailWork,
      IPTCCiTelWork, IPTCCiUrlWork;
  WideString IPTCCity;
  WideString IPTCCopyrightNotice;
  WideString IPTCCountry;
  WideString IPTCCountryCode;
  WideString IPTCCreator;
  WideString IPTCCreatorJobTitle;
  TDateTime IPTCDateCreated = 0;  // the day only; 0 = not set
  WideString IPTCDescription;
  WideString IPTCDescriptionWriter;
  WideString IPTCHeadline;
  WideString IPTCInstructions;
  WideString IPTCIntellectualGenre;
  WideString IPTCJobID;
  TStringList IPTCKeywords;
  WideString IPTCLocation;
  WideString IPTCProvider;
  WideString IPTCProvinceState;
  WideString IPTCRightsUsageTerms;
  TStringList IPTCScene;
  TStringList IPTCSubjectCode;
  WideString IPTCSource;
  WideString IPTCTitle;
  WideString IPTCCategory;
  uint8_t IPTCUrgency = 0;
  TStringList IPTCSupplementalCategories;
  WideString MarkedString;  // "True", "False" or empty
  int32_t XMPRating = 0;
  int32_t MSRating = 0;
  TMPRegionList MPRegionList;
  TStringList IPTCOrganisationInImageCode;
  TStringList IPTCOrganisationInImageName;
  TStringList IPTCPersonInImage;
  WideString IPTCEvent;
  TStructureList<TRegEntryDetail> IPTCRegistryId;
  TImageSupplierDetail PLUSImageSupplier;
  int32_t IPTCMaxAvailHeight = 0;
  int32_t IPTCMaxAvailWidth = 0;
  WideString PLUSVersion;
  TStructureList<TCopyrightOwner> PLUSCopyrightOwner;
  TStructureList<TEncodedRightsExpressionDetail> IPTCEmbdEncRightsExpr;
  TStructureList<TImageCreatorDetail> PLUSImageCreator;
  TStructureList<TLicensorDetail> PLUSLicensor;
  WideString PLUSMinorModelAgeDisclosure;
  TStringList PLUSModelReleaseID;
  WideString PLUSModelReleaseStatus;
  TStringList PLUSPropertyReleaseID;
  WideString PLUSPropertyReleaseStatus;
  TStructureList<TLocationDetails> IPTCLocationShown;
  TStructureList<TLocationDetails> IPTCLocationCreated;
  WideString PLUSImageSupplierImageID;
  TAOList IPTCArtworkOrObject;

 private:
  // True when the kept packet was written back (rather than the record alone).
  bool WritePacket(TStream& stream, bool keepExtension) const;

  // Records compare by their values alone, whatever packet they came from.
  struct ReadPacket {
    std::shared_ptr<const xmp::KeptPacket> kept;
    bool previewsDropped = false;
    std::string filePreviews;
    bool operator==(const ReadPacket&) const { return true; }
  };
  ReadPacket read_;
};

}  // namespace vl
