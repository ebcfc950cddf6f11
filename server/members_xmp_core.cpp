// The XMP members of IPTC Core that the IPTC record cannot hold (the creator's contact details,
// the genre, the usage terms), and the XMP record as a whole. Their puts touch the XMP record only.
#include "server/xmp_members.h"

namespace vl::server {

namespace {

constexpr XmpValue<WideString> kXmpTexts[] = {
    {u"FFO_CiAdrExtAdr", 0x104, &TXMP::IPTCCiAdrExtadr},
    {u"FFO_CiAdrCity", 0x105, &TXMP::IPTCCiAdrCity},
    {u"FFO_CiAdrRegion", 0x106, &TXMP::IPTCCiAdrRegion},
    {u"FFO_CiAdrCtry", 0x107, &TXMP::IPTCCiAdrCtry},
    {u"FFO_CiAdrPcode", 0x108, &TXMP::IPTCCiAdrPcode},
    {u"FFO_CiTelWork", 0x109, &TXMP::IPTCCiTelWork},
    {u"FFO_CiEmailWork", 0x10A, &TXMP::IPTCCiEmailWork},
    {u"FFO_CiUrlWork", 0x10B, &TXMP::IPTCCiUrlWork},
    {u"FFO_IntellectualGenre", 0x10C, &TXMP::IPTCIntellectualGenre},
    {u"FFO_RightsUsageTerms", 0x10D, &TXMP::IPTCRightsUsageTerms},
};

}  // namespace

void RegisterXmpCoreMembers(ManageTable& t) {
  for (const auto& row : kXmpTexts) RegisterXmpValue(t, row);
  t.Get(u"FFO_HasContactInfo", 0xFD, [](TManage& m) { return m.FXMP->IPTCCreatorContactInfo(); });
  t.Field(u"KeepXMP", 0x11B, &TManage::FKeepXMP);
  t.Method(u"XMPClear", 0x11C, [](TManage& m) { m.FXMP->Clear(); });
  t.Get(u"HasXMP", 0x11F, [](TManage& m) { return m.FXMP->HasValues(); });
}

}  // namespace vl::server
