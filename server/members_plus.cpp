// The PLUS licensing members: copyright owners, image creators and licensors, the model and
// property releases, the age disclosure of minor models and the PLUS version. They read and
// change the XMP record only; status, version and disclosure are free text.
#include "server/dispids.h"
#include "server/xmp_members.h"

namespace vl::server {

namespace {

constexpr RecordListMembers<TCopyrightOwner> kCopyrightOwners{u"PLUSCopyrightOwner", 0x1B1, 0x1B3, 0x1B2,
                                                              &TXMP::PLUSCopyrightOwner};
// Each owner record carries a name and an identifier, both as text.
constexpr RecordField<TCopyrightOwner, WideString> kCopyrightOwnerTexts[] = {
    {u"PLUSCopyrightOwnerName", 0x1B4, &TCopyrightOwner::CopyrightOwnerName},
    {u"PLUSCopyrightOwnerID", 0x1B5, &TCopyrightOwner::CopyrightOwnerID},
};

// Image creator records have the same layout: count 0x1B6, add 0x1B8, clear 0x1B7.
constexpr RecordListMembers<TImageCreatorDetail> kImageCreators{u"PLUSImageCreator", 0x1B6, 0x1B8, 0x1B7,
                                                                &TXMP::PLUSImageCreator};
// A name and an identifier for each image creator record.
constexpr RecordField<TImageCreatorDetail, WideString> kImageCreatorTexts[] = {
    {u"PLUSImageCreatorName", 0x1B9, &TImageCreatorDetail::ImageCreatorName},
    {u"PLUSImageCreatorID", 0x1BA, &TImageCreatorDetail::ImageCreatorID},
};

using TLic = TLicensorDetail;
// Licensor records: count 0x1BB, add 0x1BD, clear 0x1BC.
constexpr RecordListMembers<TLic> kLicensors{u"PLUSLicensor", 0x1BB, 0x1BD, 0x1BC, &TXMP::PLUSLicensor};
// Fourteen text fields with consecutive dispids from 0x1BE to 0x1CB. The telephone types are
// stored as text, like the numbers.
constexpr RecordField<TLic, WideString> kLicensorTexts[] = {
    {u"PLUSLicensorID", 0x1BE, &TLic::LicensorID},
    {u"PLUSLicensorName", 0x1BF, &TLic::LicensorName},
    {u"PLUSLicensorStreetAddress", 0x1C0, &TLic::LicensorStreetAddress},
    {u"PLUSLicensorExtendedAddress", 0x1C1, &TLic::LicensorExtendedAddress},
    {u"PLUSLicensorCity", 0x1C2, &TLic::LicensorCity},
    {u"PLUSLicensorRegion", 0x1C3, &TLic::LicensorRegion},
    {u"PLUSLicensorPostalCode", 0x1C4, &TLic::LicensorPostalCode},
    {u"PLUSLicensorCountry", 0x1C5, &TLic::LicensorCountry},
    {u"PLUSLicensorTelephoneType1", 0x1C6, &TLic::LicensorTelephoneType1},
    {u"PLUSLicensorTelephone1", 0x1C7, &TLic::LicensorTelephone1},
    {u"PLUSLicensorTelephoneType2", 0x1C8, &TLic::LicensorTelephoneType2},
    {u"PLUSLicensorTelephone2", 0x1C9, &TLic::LicensorTelephone2},
    {u"PLUSLicensorEmail", 0x1CA, &TLic::LicensorEmail},
    {u"PLUSLicensorURL", 0x1CB, &TLic::LicensorURL},
};

// The release identifiers; the property-release members and the model-release item stand at
// other dispids in each library.
const XmpTextList kReleaseLists[] = {
    {{u"PLUSModelReleaseID", u"Value", dispid::PLUSModelReleaseID, 0x1CD, 0x1CF, 0x1CE},
     [](TManage& m) -> TStringList& { return m.FXMP->PLUSModelReleaseID; }},
    {{u"PLUSPropertyReleaseID", u"Value", dispid::PLUSPropertyReleaseID, dispid::PLUSPropertyReleaseIDCount,
      dispid::PLUSPropertyReleaseIDAdd, dispid::PLUSPropertyReleaseIDClear},
     [](TManage& m) -> TStringList& { return m.FXMP->PLUSPropertyReleaseID; }},
};

// Single text values of the XMP record, each registered as one property.
constexpr XmpValue<WideString> kPlusTexts[] = {
    {u"PLUSVersion", 0x1B0, &TXMP::PLUSVersion},
    {u"PLUSMinorModelAgeDisclosure", 0x1CC, &TXMP::PLUSMinorModelAgeDisclosure},
    {u"PLUSModelReleaseStatus", dispid::PLUSModelReleaseStatus, &TXMP::PLUSModelReleaseStatus},
    {u"PLUSPropertyReleaseStatus", dispid::PLUSPropertyReleaseStatus, &TXMP::PLUSPropertyReleaseStatus},
};

}  // namespace

// Registers the three record families with their fields, then the two release identifier lists,
// then the four single values.
void RegisterPlusMembers(ManageTable& t) {
  RegisterRecords(t, kCopyrightOwners, kCopyrightOwnerTexts);
  RegisterRecords(t, kImageCreators, kImageCreatorTexts);
  RegisterRecords(t, kLicensors, kLicensorTexts);
  // Each list is passed with true as the last argument, the same as the plain lists of the IPTC
  // Extension members.
  for (const XmpTextList& l : kReleaseLists) RegisterCheckedTextList(t, l.names, l.list, true);
  // Version, minor model age disclosure and the two release statuses, each a single text value.
  for (const auto& row : kPlusTexts) RegisterXmpValue(t, row);
}

}  // namespace vl::server
