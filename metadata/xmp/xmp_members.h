// The members of the XMP structures as the packet names them, shared by the reader and the
// writer so the two cannot drift apart. Each member is an attribute of its structure's item.
#pragma once

#include <span>

#include "metadata/xmp/xmp_structures.h"

namespace vl::xmp {

// Ties one packet name to one WideString field of T, so that a single loop over a table can handle
// every member the table lists.
template <class T>
struct Member {
  // The name as a C string, prefix included, e.g. "plus:LicensorCity".
  const char* name;
  // A pointer to member: applied to an item with .*, it gives that item's field, so the table
  // itself holds no item.
  WideString T::*field;
};

// Like every table here, an inline constexpr array: constant-initialised and shared by every file
// that includes this header. RegItemId comes before RegOrgId.
inline constexpr Member<TRegEntryDetail> kRegistryMembers[] = {
    {"Iptc4xmpExt:RegItemId", &TRegEntryDetail::RegItemId},
    {"Iptc4xmpExt:RegOrgId", &TRegEntryDetail::RegOrgId},
};
inline constexpr Member<TEncodedRightsExpressionDetail> kRightsExprMembers[] = {
    {"Iptc4xmpExt:EncRightsExpr", &TEncodedRightsExpressionDetail::EncRightsExpr},
    {"Iptc4xmpExt:RightsExprEncType", &TEncodedRightsExpressionDetail::RightsExprEncType},
    {"Iptc4xmpExt:RightsExprLangId", &TEncodedRightsExpressionDetail::RightsExprLangId},
};
// Two members, name before ID.
inline constexpr Member<TImageSupplierDetail> kSupplierMembers[] = {
    {"plus:ImageSupplierName", &TImageSupplierDetail::ImageSupplierName},
    {"plus:ImageSupplierID", &TImageSupplierDetail::ImageSupplierID},
};
inline constexpr Member<TCopyrightOwner> kCopyrightOwnerMembers[] = {
    {"plus:CopyrightOwnerName", &TCopyrightOwner::CopyrightOwnerName},
    {"plus:CopyrightOwnerID", &TCopyrightOwner::CopyrightOwnerID},
};
inline constexpr Member<TImageCreatorDetail> kImageCreatorMembers[] = {
    {"plus:ImageCreatorName", &TImageCreatorDetail::ImageCreatorName},
    {"plus:ImageCreatorID", &TImageCreatorDetail::ImageCreatorID},
};
inline constexpr Member<TLicensorDetail> kLicensorMembers[] = {
    {"plus:LicensorID", &TLicensorDetail::LicensorID},
    {"plus:LicensorName", &TLicensorDetail::LicensorName},
    {"plus:LicensorStreetAddress", &TLicensorDetail::LicensorStreetAddress},
    {"plus:LicensorExtendedAddress", &TLicensorDetail::LicensorExtendedAddress},
    {"plus:LicensorCity", &TLicensorDetail::LicensorCity},
    {"plus:LicensorRegion", &TLicensorDetail::LicensorRegion},
    {"plus:LicensorPostalCode", &TLicensorDetail::LicensorPostalCode},
    {"plus:LicensorCountry", &TLicensorDetail::LicensorCountry},
    {"plus:LicensorTelephoneType1", &TLicensorDetail::LicensorTelephoneType1},
    {"plus:LicensorTelephone1", &TLicensorDetail::LicensorTelephone1},
    {"plus:LicensorTelephoneType2", &TLicensorDetail::LicensorTelephoneType2},
    {"plus:LicensorTelephone2", &TLicensorDetail::LicensorTelephone2},
    {"plus:LicensorEmail", &TLicensorDetail::LicensorEmail},
    {"plus:LicensorURL", &TLicensorDetail::LicensorURL},
};
// The six location members, in alphabetical order of their names.
inline constexpr Member<TLocationDetails> kLocationMembers[] = {
    {"Iptc4xmpExt:City", &TLocationDetails::City},
    {"Iptc4xmpExt:CountryCode", &TLocationDetails::CountryCode},
    {"Iptc4xmpExt:CountryName", &TLocationDetails::CountryName},
    {"Iptc4xmpExt:ProvinceState", &TLocationDetails::ProvinceState},
    {"Iptc4xmpExt:Sublocation", &TLocationDetails::Sublocation},
    {"Iptc4xmpExt:WorldRegion", &TLocationDetails::WorldRegion},
};
// The artwork's text attributes, in writing order around "Iptc4xmpExt:AODateCreated".
inline constexpr Member<TArtworkOrObjectDetails> kArtworkAttributesBeforeDate[] = {
    {"Iptc4xmpExt:AOCopyrightNotice", &TArtworkOrObjectDetails::CopyrightNotice},
    {"Iptc4xmpExt:AOCurrentCopyrightOwnerName", &TArtworkOrObjectDetails::CurrentCopyrightOwnerName},
    {"Iptc4xmpExt:AOCurrentCopyrightOwnerId", &TArtworkOrObjectDetails::CurrentCopyrightOwnerID},
    {"Iptc4xmpExt:AOCurrentLicensorName", &TArtworkOrObjectDetails::CurrentLicensorName},
    {"Iptc4xmpExt:AOCurrentLicensorId", &TArtworkOrObjectDetails::CurrentLicensorId},
};
// Continues the writing order after the date; neither artwork attribute table names the date
// itself.
inline constexpr Member<TArtworkOrObjectDetails> kArtworkAttributesAfterDate[] = {
    {"Iptc4xmpExt:AOCircaDateCreated", &TArtworkOrObjectDetails::CircaDateCreated},
    {"Iptc4xmpExt:AOSource", &TArtworkOrObjectDetails::Source},
    {"Iptc4xmpExt:AOSourceInvNo", &TArtworkOrObjectDetails::SourceInvNo},
    {"Iptc4xmpExt:AOSourceInvURL", &TArtworkOrObjectDetails::SourceInvURL},
};
// Only a name, with no member pointer, so no loop over the artwork attribute tables ever reaches
// the date.
inline constexpr const char* kArtworkDateCreated = "Iptc4xmpExt:AODateCreated";
// The artwork's language alternatives, in writing order.
inline constexpr Member<TArtworkOrObjectDetails> kArtworkLangAlts[] = {
    {"Iptc4xmpExt:AOContentDescription", &TArtworkOrObjectDetails::ContentDescription},
    {"Iptc4xmpExt:AOContributionDescription", &TArtworkOrObjectDetails::ContributionDescription},
    {"Iptc4xmpExt:AOPhysicalDescription", &TArtworkOrObjectDetails::PhysicalDescription},
    {"Iptc4xmpExt:AOTitle", &TArtworkOrObjectDetails::Title},
};

}  // namespace vl::xmp
