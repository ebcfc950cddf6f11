/*
 * Gives the structure classes their shared assignment error and the value tests of the three
 * structures with many fields. Each test returns true at the first non-empty text field, then
 * checks the lists and dates that texts cannot cover.
 */
#include "metadata/xmp/xmp_structures.h"

#include "platform/core/strings.h"

namespace vl {

void TXMPStructure::AssignError(const TXMPStructure& source) const {
  // The source's class comes first: "Cannot assign a TRegEntryDetail to a TLicensorDetail".
  throw EConvertError(Format("Cannot assign a %s to a %s", source.ClassName(), ClassName()));
}

bool TLicensorDetail::HasValues() const {
  for (const WideString* s : {&LicensorID, &LicensorName, &LicensorStreetAddress, &LicensorExtendedAddress,
                              &LicensorCity, &LicensorRegion, &LicensorPostalCode, &LicensorCountry,
                              &LicensorTelephoneType1, &LicensorTelephone1, &LicensorTelephoneType2,
                              &LicensorTelephone2, &LicensorEmail, &LicensorURL})
    if (!s->empty()) return true;
  return false;
}

bool TLocationDetails::HasValues() const {
  for (const WideString* s : {&City, &CountryCode, &CountryName, &ProvinceState, &Sublocation, &WorldRegion})
    if (!s->empty()) return true;
  // LocationId is a string list, so it is tested by Empty() rather than among the texts.
  return !LocationId.Empty();
}

bool TArtworkOrObjectDetails::HasValues() const {
  for (const WideString* s :
       {&CopyrightNotice, &CurrentCopyrightOwnerName, &CurrentCopyrightOwnerID, &CurrentLicensorName,
        &CurrentLicensorId, &CircaDateCreated, &Source, &SourceInvNo, &SourceInvURL, &ContentDescription,
        &ContributionDescription, &PhysicalDescription, &Title})
    if (!s->empty()) return true;
  // A DateCreated of 0 means not set, so any nonzero day counts as a value.
  return !Creator.Empty() || !CreatorId.Empty() || !StylePeriod.Empty() || DateCreated != 0;
}

}  // namespace vl
