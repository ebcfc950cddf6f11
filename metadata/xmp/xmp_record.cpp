#include "metadata/xmp/xmp_record.h"

#include "metadata/xml/xml_reader.h"
#include "metadata/xmp/xmp_merge.h"
#include "metadata/xmp/xmp_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/vl_utils.h"

namespace vl {

namespace {
bool AnySet(std::initializer_list<const WideString*> texts) {
  for (const WideString* s : texts)
    if (!s->empty()) return true;
  return false;
}
}  // namespace

bool TXMP::IPTCCreatorContactInfo() const {
  return AnySet({&IPTCCiAdrCity, &IPTCCiAdrCtry, &IPTCCiAdrExtadr, &IPTCCiAdrPcode, &IPTCCiAdrRegion,
                 &IPTCCiEmailWork, &IPTCCiTelWork, &IPTCCiUrlWork});
}

bool TXMP::HasIPTCCoreValues() const {
  return IPTCCreatorContactInfo() || AnySet({&IPTCCountryCode, &IPTCIntellectualGenre, &IPTCLocation}) ||
         !IPTCScene.Empty() || !IPTCSubjectCode.Empty();
}

bool TXMP::HasPhotoshopValues() const {
  return AnySet({&IPTCCity, &IPTCCountry, &IPTCCreatorJobTitle, &IPTCDescriptionWriter, &IPTCHeadline,
                 &IPTCInstructions, &IPTCJobID, &IPTCProvider, &IPTCProvinceState, &IPTCSource, &IPTCCategory}) ||
         IPTCDateCreated != 0 || IPTCUrgency != 0 || !IPTCSupplementalCategories.Empty();
}

bool TXMP::HasDCValues() const {
  return AnySet({&IPTCCopyrightNotice, &IPTCCreator, &IPTCDescription, &IPTCTitle}) || !IPTCKeywords.Empty();
}

bool TXMP::HasIPTCExtValues() const {
  return !IPTCOrganisationInImageCode.Empty() || !IPTCArtworkOrObject.Empty() ||
         !IPTCOrganisationInImageName.Empty() || !IPTCPersonInImage.Empty() || !IPTCEvent.empty() ||
         !IPTCRegistryId.Empty() || IPTCMaxAvailHeight != 0 || IPTCMaxAvailWidth != 0 ||
         !IPTCEmbdEncRightsExpr.Empty() || !IPTCLocationShown.Empty() || !IPTCLocationCreated.Empty();
}

bool TXMP::HasPLUSValues() const {
  return PLUSImageSupplier.HasValues() ||
         AnySet({&PLUSVersion, &PLUSMinorModelAgeDisclosure, &PLUSModelReleaseStatus, &PLUSPropertyReleaseStatus,
                 &PLUSImageSupplierImageID}) ||
         !PLUSCopyrightOwner.Empty() || !PLUSImageCreator.Empty() || !PLUSLicensor.Empty() ||
         !PLUSModelReleaseID.Empty() || !PLUSPropertyReleaseID.Empty();
}

bool TXMP::HasValues() const {
  return HasIPTCCoreValues() || HasPhotoshopValues() || HasDCValues() || HasXMPRating() || HasRightsValues() ||
         HasMSRating() || HasIPTCExtValues() || HasPLUSValues() || HasMPRegions();
}

bool TXMP::HasPacketContent() const { return HasValues() || (Kept() && xmp::KeepsProperties(*this, *Kept())); }

int TXMP::AddMPRegion(const WideString& name) {
  TMPRegion r;
  r.Name = name;
  MPRegionList.push_back(std::move(r));
  return MPRegionCount() - 1;
}

void TXMP::DeleteMPRegion(int index) {
  enforce<EInvalidGraphic>(index >= 0 && index < MPRegionCount(), xmpmsg::kRegionIndexOutOfRange);
  MPRegionList.erase(MPRegionList.begin() + index);
}

bool TXMP::ReadXMPStream(TStream& stream) {
  Clear();
  if (uint64_t(stream.Size()) > kMaxXmlBytes) return false;
  stream.SetPosition(0);
  std::vector<uint8_t> bytes(size_t(stream.Size()));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
  return ReadXMPBytes(bytes);
}

void TXMP::LoadFromFile(const WideString& fileName) {
  enforce<EvlJPEGError>(IsExistingFile(fileName), xmpmsg::kFileNotFound + fileName);
  ReadXMPBytes(ReadFileBytes(fileName));
}

void TXMP::SaveToFile(const WideString& fileName) const {
  TMemoryStream packet;
  WriteXMPStream(packet);
  packet.SaveToFile(fileName);
}

}  // namespace vl
