// What the two libraries declare each in its own way in the type information of IManage, beyond
// their identities (typelib.h) and the dispids of dispids.h. The members' code is the same in
// both.
#pragma once

#include <array>
#include <string_view>

#include "platform/com/dispatch.h"

namespace vl::server {

// The 45 members (72 entries, a property's get and put apart) that stand at other positions in
// the 32-bit library's interface table: first, in this order.
inline constexpr std::array<std::u16string_view, 45> kMembersFirstIn32Bit = {
    u"IPTCMaxAvailWidth", u"IPTCMaxAvailHeight", u"IPTCOrganisationInImageNameCount",
    u"IPTCOrganisationInImageNameAdd", u"IPTCOrganisationInImageNameClear", u"IPTCOrganisationInImageName",
    u"PLUSVersion", u"PLUSCopyrightOwnerCount", u"PLUSCopyrightOwnerClear", u"PLUSCopyrightOwnerAdd",
    u"PLUSCopyrightOwnerName", u"PLUSCopyrightOwnerID", u"PLUSImageCreatorCount", u"PLUSImageCreatorClear",
    u"PLUSImageCreatorAdd", u"PLUSImageCreatorName", u"PLUSImageCreatorID", u"PLUSLicensorCount",
    u"PLUSLicensorClear", u"PLUSLicensorAdd", u"PLUSLicensorID", u"PLUSLicensorName", u"PLUSLicensorStreetAddress",
    u"PLUSLicensorExtendedAddress", u"PLUSLicensorCity", u"PLUSLicensorRegion", u"PLUSLicensorPostalCode",
    u"PLUSLicensorCountry", u"PLUSLicensorTelephoneType1", u"PLUSLicensorTelephone1",
    u"PLUSLicensorTelephoneType2", u"PLUSLicensorTelephone2", u"PLUSLicensorEmail", u"PLUSLicensorURL",
    u"PLUSMinorModelAgeDisclosure", u"PLUSModelReleaseIDCount", u"PLUSModelReleaseIDClear",
    u"PLUSModelReleaseIDAdd", u"PLUSModelReleaseStatus", u"PLUSPropertyReleaseIDCount",
    u"PLUSPropertyReleaseIDClear", u"PLUSPropertyReleaseIDAdd", u"PLUSPropertyReleaseID",
    u"PLUSPropertyReleaseStatus", u"PLUSModelReleaseID"};

// The 32-bit library declares the value of IPTCAOCreator's put as out and retval.
inline constexpr std::u16string_view kPutValueOutRetvalIn32Bit = u"IPTCAOCreator";

// Applies this build's own declarations to the complete table of IManage.
void DeclareBuildDifferences(com::DispatchTable& table);

}  // namespace vl::server
