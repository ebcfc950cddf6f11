// Writing the record as one XMP packet: the tree is built with the XML document model, written on
// one line, and followed by padding and the trailer.
#include <algorithm>
#include <random>

#include "metadata/xml/xml_document.h"
#include "metadata/xmp/xmp_members.h"
#include "metadata/xmp/xmp_packet.h"
#include "metadata/xmp/xmp_record.h"
#include "metadata/xmp/xmp_values.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// A random (version 4) UUID in its 36-character lower-case form.
WideString NewGuidText() {
  std::random_device rd;
  uint8_t b[16];
  for (int i = 0; i < 16; i += 4) {
    const uint32_t r = rd();
    for (int k = 0; k < 4; ++k) b[i + k] = uint8_t(r >> (8 * k));
  }
  b[6] = uint8_t((b[6] & 0x0F) | 0x40);
  b[8] = uint8_t((b[8] & 0x3F) | 0x80);
  std::string s;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 15];
  }
  return W(s);
}

void SetIf(TXmlNode* node, const WideString& name, const WideString& value) {
  if (!value.empty()) node->SetAttribute(name, value);
}

// property > rdf:Alt > rdf:li xml:lang="x-default"
void AddLangAlt(TXmlNode* parent, const WideString& name, const WideString& text) {
  if (text.empty()) return;
  parent->AddChild(name)->AddChild(u"rdf:Alt")->AddChild(u"rdf:li")->SetAttribute(u"xml:lang", u"x-default")->SetText(
      text);
}

// property > container > one rdf:li per item
void AddArray(TXmlNode* parent, const WideString& name, const WideString& container, const TStringList& items) {
  if (items.Empty()) return;
  TXmlNode* c = parent->AddChild(name)->AddChild(container);
  for (const WideString& item : items) c->AddChild(u"rdf:li")->SetText(item);
}

// property > container > one rdf:li per structure, its members as attributes
template <class T, size_t N>
void AddStructures(TXmlNode* parent, const WideString& name, const WideString& container,
                   const TStructureList<T>& list, const xmp::Member<T> (&members)[N]) {
  if (list.Empty()) return;
  TXmlNode* c = parent->AddChild(name)->AddChild(container);
  for (int i = 0; i < list.Count(); ++i) {
    TXmlNode* li = c->AddChild(u"rdf:li");
    for (const xmp::Member<T>& m : members) SetIf(li, W(m.name), list[i].*(m.field));
  }
}

void AddLocations(TXmlNode* parent, const WideString& name, const TStructureList<TLocationDetails>& list) {
  if (list.Empty()) return;
  TXmlNode* bag = parent->AddChild(name)->AddChild(u"rdf:Bag");
  for (int i = 0; i < list.Count(); ++i) {
    TXmlNode* li = bag->AddChild(u"rdf:li");
    for (const auto& m : xmp::kLocationMembers) SetIf(li, W(m.name), list[i].*(m.field));
    AddArray(li, u"Iptc4xmpExt:LocationId", u"rdf:Bag", list[i].LocationId);
  }
}

void AddArtworks(TXmlNode* parent, const TAOList& list) {
  if (list.Empty()) return;
  TXmlNode* bag = parent->AddChild(u"Iptc4xmpExt:ArtworkOrObject")->AddChild(u"rdf:Bag");
  for (int i = 0; i < list.Count(); ++i) {
    const TArtworkOrObjectDetails& a = list[i];
    TXmlNode* d = bag->AddChild(u"rdf:li")->AddChild(u"rdf:Description");
    for (const auto& m : xmp::kArtworkAttributesBeforeDate) SetIf(d, W(m.name), a.*(m.field));
    if (a.DateCreated != 0) SetIf(d, W(xmp::kArtworkDateCreated), XmpDateText(a.DateCreated));
    for (const auto& m : xmp::kArtworkAttributesAfterDate) SetIf(d, W(m.name), a.*(m.field));
    AddArray(d, u"Iptc4xmpExt:AOCreator", u"rdf:Seq", a.Creator);
    AddArray(d, u"Iptc4xmpExt:AOCreatorId", u"rdf:Seq", a.CreatorId);
    AddArray(d, u"Iptc4xmpExt:AOStylePeriod", u"rdf:Bag", a.StylePeriod);
    for (const auto& m : xmp::kArtworkLangAlts) AddLangAlt(d, W(m.name), a.*(m.field));
  }
}

void AddNamespaces(const TXMP& x, TXmlNode* d) {
  if (x.HasIPTCCoreValues()) d->SetAttribute(u"xmlns:Iptc4xmpCore", xmp::kNsIptcCore);
  if (x.HasPhotoshopValues()) d->SetAttribute(u"xmlns:photoshop", xmp::kNsPhotoshop);
  if (x.HasDCValues()) d->SetAttribute(u"xmlns:dc", xmp::kNsDc);
  if (x.HasXMPRating()) d->SetAttribute(u"xmlns:xmp", xmp::kNsXmp);
  if (x.HasRightsValues()) d->SetAttribute(u"xmlns:xapRights", xmp::kNsXmpRights);
  if (x.HasMSRating()) d->SetAttribute(u"xmlns:MicrosoftPhoto", xmp::kNsMicrosoftPhoto);
  if (x.HasIPTCExtValues()) d->SetAttribute(u"xmlns:Iptc4xmpExt", xmp::kNsIptcExt);
  if (x.HasPLUSValues()) d->SetAttribute(u"xmlns:plus", xmp::kNsPlus);
}

void AddSimpleProperties(const TXMP& x, TXmlNode* d) {
  SetIf(d, u"photoshop:City", x.IPTCCity);
  SetIf(d, u"photoshop:Country", x.IPTCCountry);
  SetIf(d, u"Iptc4xmpCore:CountryCode", x.IPTCCountryCode);
  SetIf(d, u"photoshop:AuthorsPosition", x.IPTCCreatorJobTitle);
  if (x.IPTCDateCreated != 0) SetIf(d, u"photoshop:DateCreated", XmpDateText(x.IPTCDateCreated));
  SetIf(d, u"photoshop:CaptionWriter", x.IPTCDescriptionWriter);
  SetIf(d, u"photoshop:Headline", x.IPTCHeadline);
  SetIf(d, u"photoshop:Instructions", x.IPTCInstructions);
  SetIf(d, u"Iptc4xmpCore:IntellectualGenre", x.IPTCIntellectualGenre);
  SetIf(d, u"photoshop:TransmissionReference", x.IPTCJobID);
  SetIf(d, u"Iptc4xmpCore:Location", x.IPTCLocation);
  SetIf(d, u"photoshop:Credit", x.IPTCProvider);
  SetIf(d, u"photoshop:State", x.IPTCProvinceState);
  SetIf(d, u"photoshop:Source", x.IPTCSource);
  if (x.IPTCUrgency != 0) d->SetAttribute(u"photoshop:Urgency", IntToStr(x.IPTCUrgency));
  SetIf(d, u"photoshop:Category", x.IPTCCategory);
  SetIf(d, u"xapRights:Marked", x.MarkedString);
  if (x.XMPRating != 0) d->SetAttribute(u"xmp:Rating", IntToStr(x.XMPRating));
  if (x.MSRating > 0) d->SetAttribute(u"MicrosoftPhoto:Rating", IntToStr(x.MSRating));
  if (x.IPTCMaxAvailHeight != 0) d->SetAttribute(u"Iptc4xmpExt:MaxAvailHeight", IntToStr(x.IPTCMaxAvailHeight));
  if (x.IPTCMaxAvailWidth != 0) d->SetAttribute(u"Iptc4xmpExt:MaxAvailWidth", IntToStr(x.IPTCMaxAvailWidth));
  SetIf(d, u"plus:MinorModelAgeDisclosure", x.PLUSMinorModelAgeDisclosure);
  SetIf(d, u"plus:ModelReleaseStatus", x.PLUSModelReleaseStatus);
  SetIf(d, u"plus:PropertyReleaseStatus", x.PLUSPropertyReleaseStatus);
  SetIf(d, u"plus:ImageSupplierImageID", x.PLUSImageSupplierImageID);
  if (x.HasPLUSValues()) d->SetAttribute(u"plus:Version", x.PLUSVersion.empty() ? u"1.2.0" : x.PLUSVersion);
}

void AddChildElements(const TXMP& x, TXmlNode* d) {
  if (x.IPTCCreatorContactInfo()) {
    TXmlNode* c = d->AddChild(u"Iptc4xmpCore:CreatorContactInfo");
    SetIf(c, u"Iptc4xmpCore:CiAdrExtadr", x.IPTCCiAdrExtadr);
    SetIf(c, u"Iptc4xmpCore:CiAdrCity", x.IPTCCiAdrCity);
    SetIf(c, u"Iptc4xmpCore:CiAdrRegion", x.IPTCCiAdrRegion);
    SetIf(c, u"Iptc4xmpCore:CiAdrPcode", x.IPTCCiAdrPcode);
    SetIf(c, u"Iptc4xmpCore:CiAdrCtry", x.IPTCCiAdrCtry);
    SetIf(c, u"Iptc4xmpCore:CiTelWork", x.IPTCCiTelWork);
    SetIf(c, u"Iptc4xmpCore:CiEmailWork", x.IPTCCiEmailWork);
    SetIf(c, u"Iptc4xmpCore:CiUrlWork", x.IPTCCiUrlWork);
  }
  AddLangAlt(d, u"dc:rights", x.IPTCCopyrightNotice);
  if (!x.IPTCCreator.empty())
    d->AddChild(u"dc:creator")->AddChild(u"rdf:Seq")->AddChild(u"rdf:li")->SetAttribute(u"xml:lang", u"x-default")->SetText(
        x.IPTCCreator);
  AddLangAlt(d, u"dc:description", x.IPTCDescription);
  AddArray(d, u"dc:subject", u"rdf:Bag", x.IPTCKeywords);
  AddArray(d, u"Iptc4xmpCore:Scene", u"rdf:Bag", x.IPTCScene);
  AddLangAlt(d, u"xapRights:UsageTerms", x.IPTCRightsUsageTerms);
  AddArray(d, u"Iptc4xmpCore:SubjectCode", u"rdf:Bag", x.IPTCSubjectCode);
  AddLangAlt(d, u"dc:title", x.IPTCTitle);
  AddArray(d, u"photoshop:SupplementalCategory", u"rdf:Bag", x.IPTCSupplementalCategories);
  AddArtworks(d, x.IPTCArtworkOrObject);
  AddArray(d, u"Iptc4xmpExt:OrganisationInImageCode", u"rdf:Bag", x.IPTCOrganisationInImageCode);
  AddLocations(d, u"Iptc4xmpExt:LocationShown", x.IPTCLocationShown);
  AddArray(d, u"Iptc4xmpExt:OrganisationInImageName", u"rdf:Bag", x.IPTCOrganisationInImageName);
  AddArray(d, u"Iptc4xmpExt:PersonInImage", u"rdf:Bag", x.IPTCPersonInImage);
  AddLangAlt(d, u"Iptc4xmpExt:Event", x.IPTCEvent);
  AddStructures(d, u"Iptc4xmpExt:RegistryId", u"rdf:Bag", x.IPTCRegistryId, xmp::kRegistryMembers);
  // Encoded rights expressions are read, so they are written back rather than lost.
  AddStructures(d, u"Iptc4xmpExt:EmbdEncRightsExpr", u"rdf:Bag", x.IPTCEmbdEncRightsExpr, xmp::kRightsExprMembers);
  if (x.PLUSImageSupplier.HasValues()) {
    TXmlNode* li = d->AddChild(u"plus:ImageSupplier")->AddChild(u"rdf:Seq")->AddChild(u"rdf:li");
    for (const auto& m : xmp::kSupplierMembers) SetIf(li, W(m.name), x.PLUSImageSupplier.*(m.field));
  }
  AddLocations(d, u"Iptc4xmpExt:LocationCreated", x.IPTCLocationCreated);
  AddStructures(d, u"plus:CopyrightOwner", u"rdf:Seq", x.PLUSCopyrightOwner, xmp::kCopyrightOwnerMembers);
  AddStructures(d, u"plus:ImageCreator", u"rdf:Seq", x.PLUSImageCreator, xmp::kImageCreatorMembers);
  AddStructures(d, u"plus:Licensor", u"rdf:Seq", x.PLUSLicensor, xmp::kLicensorMembers);
  AddArray(d, u"plus:ModelReleaseID", u"rdf:Bag", x.PLUSModelReleaseID);
  AddArray(d, u"plus:PropertyReleaseID", u"rdf:Bag", x.PLUSPropertyReleaseID);
}

// The regions go into a description of their own that declares its namespaces itself.
void AddRegions(const TXMP& x, TXmlNode* rdf) {
  TXmlNode* bag = rdf->AddChild(u"rdf:Description")
                      ->SetAttribute(u"xmlns:MP", xmp::kNsMP)
                      ->AddChild(u"MP:RegionInfo")
                      ->AddChild(u"rdf:Description")
                      ->SetAttribute(u"xmlns:rdf", xmp::kNsRdf)
                      ->AddChild(u"MPRI:Regions")
                      ->SetAttribute(u"xmlns:MPRI", xmp::kNsMPRI)
                      ->AddChild(u"rdf:Bag")
                      ->SetAttribute(u"xmlns:rdf", xmp::kNsRdf);
  for (const TMPRegion& r : x.MPRegionList) {
    TXmlNode* d = bag->AddChild(u"rdf:li")->AddChild(u"rdf:Description")->SetAttribute(u"xmlns:rdf", xmp::kNsRdf);
    d->AddChild(u"MPReg:PersonDisplayName")->SetAttribute(u"xmlns:MPReg", xmp::kNsMPReg)->SetText(r.Name);
    if (r.Height != 0 && r.Width != 0)
      d->AddChild(u"MPReg:Rectangle")
          ->SetAttribute(u"xmlns:MPReg", xmp::kNsMPReg)
          ->SetText(XmpRegionNumber(r.X) + u", " + XmpRegionNumber(r.Y) + u", " + XmpRegionNumber(r.Width) + u", " +
                    XmpRegionNumber(r.Height));
    if (!r.EmailEnc.empty())
      d->AddChild(u"MPReg:PersonEmailDigest")->SetAttribute(u"xmlns:MPReg", xmp::kNsMPReg)->SetText(r.EmailEnc);
    if (!r.LiveId.empty())
      d->AddChild(u"MPReg:PersonLiveIdCID")->SetAttribute(u"xmlns:MPReg", xmp::kNsMPReg)->SetText(r.LiveId);
  }
}

// Header and body of the packet, the byte-order mark in place.
std::vector<uint8_t> BuildPacketBody(const TXMP& x) {
  TXmlVerySimple doc;
  doc.Options = TXmlOptions{doXMPOutput};
  doc.NodeIndentStr.clear();
  doc.LineBreak.clear();
  TXmlNode* header = doc.Header();
  header->Name = u"xpacket";
  header->AttributeList.Delete(u"version");
  header->AttributeList.Delete(u"encoding");
  header->SetAttribute(u"begin", u"xxx");
  header->SetAttribute(u"id", xmp::kPacketId);

  TXmlNode* rdf =
      doc.AddChild(u"x:xmpmeta")->SetAttribute(u"xmlns:x", xmp::kNsMeta)->AddChild(u"rdf:RDF")->SetAttribute(
          u"xmlns:rdf", xmp::kNsRdf);
  TXmlNode* d = rdf->AddChild(u"rdf:Description")->SetAttribute(u"rdf:about", u"uuid:" + NewGuidText());
  AddNamespaces(x, d);
  AddSimpleProperties(x, d);
  AddChildElements(x, d);
  if (x.HasMPRegions()) AddRegions(x, rdf);

  std::vector<uint8_t> bytes = doc.SaveToBytes();
  // The placeholder of "begin" becomes the UTF-8 byte-order mark.
  bytes[17] = 0xEF, bytes[18] = 0xBB, bytes[19] = 0xBF;
  return bytes;
}

}  // namespace

void TXMP::WriteXMPStream(TStream& stream) const {
  const std::vector<uint8_t> body = BuildPacketBody(*this);
  // Half the stream's size after the body, at least kMinPadding; but never so much that the
  // packet outgrows one JPEG APP1 segment while the body alone still fits one.
  const uint64_t sizeAfterBody = uint64_t(std::max<int64_t>(stream.Size(), stream.Position() + int64_t(body.size())));
  uint64_t padding = std::max<uint64_t>(sizeAfterBody / 2, xmp::kMinPadding);
  const uint64_t fixed = body.size() + xmp::kTrailerSize;
  if (fixed + padding > xmp::kMaxJpegPacket) padding = fixed < xmp::kMaxJpegPacket ? xmp::kMaxJpegPacket - fixed : 0;

  std::vector<uint8_t> packet;
  packet.reserve(size_t(fixed + padding));
  packet.insert(packet.end(), body.begin(), body.end());
  for (uint64_t left = padding; left > 0;) {
    const size_t chunk = size_t(std::min<uint64_t>(left, 100));
    packet.insert(packet.end(), chunk - 1, ' ');
    packet.push_back('\n');
    left -= chunk;
  }
  const std::string_view trailer(xmp::kTrailer);
  packet.insert(packet.end(), trailer.begin(), trailer.end());
  stream.WriteBytes(packet);
}

}  // namespace vl
