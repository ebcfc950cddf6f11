// Reading an XMP packet into the record. Properties are recognised by their qualified names as
// written (prefix included, case-sensitive), in attribute form and in element form; every
// rdf:Description inside the packet is read, nested ones included.
#include <string_view>
#include <variant>

#include "metadata/xml/xml_reader.h"
#include "metadata/xmp/xmp_members.h"
#include "metadata/xmp/xmp_record.h"
#include "metadata/xmp/xmp_values.h"

namespace vl {

namespace {

// A field of the record and the rule that converts its text.
struct Field {
  using Target = std::variant<WideString TXMP::*, TDateTime TXMP::*, int32_t TXMP::*, uint8_t TXMP::*>;
  std::string_view name;
  Target target;
  bool lenient = false;  // numbers with units
};

void Apply(TXMP& xmp, const Field& f, const WideString& value) {
  if (auto* text = std::get_if<WideString TXMP::*>(&f.target)) {
    xmp.*(*text) = value;
  } else if (auto* date = std::get_if<TDateTime TXMP::*>(&f.target)) {
    ParseXmpDate(value, xmp.*(*date));
  } else if (auto* number = std::get_if<int32_t TXMP::*>(&f.target)) {
    if (f.lenient)
      xmp.*(*number) = ParseXmpLenientNumber(value);
    else
      ParseXmpWholeNumber(value, xmp.*(*number));
  } else if (auto* byte = std::get_if<uint8_t TXMP::*>(&f.target)) {
    int32_t v;
    if (ParseXmpWholeNumber(value, v)) xmp.*(*byte) = uint8_t(v);
  }
}

// Attribute form, in the order applied: a later entry of the same field wins.
const Field kAttributeFields[] = {
    {"photoshop:City", &TXMP::IPTCCity},
    {"photoshop:Country", &TXMP::IPTCCountry},
    {"photoshop:State", &TXMP::IPTCProvinceState},
    {"Iptc4xmpCore:CountryCode", &TXMP::IPTCCountryCode},
    {"photoshop:AuthorsPosition", &TXMP::IPTCCreatorJobTitle},
    {"photoshop:DateCreated", &TXMP::IPTCDateCreated},
    {"photoshop:CaptionWriter", &TXMP::IPTCDescriptionWriter},
    {"photoshop:Headline", &TXMP::IPTCHeadline},
    {"photoshop:Instructions", &TXMP::IPTCInstructions},
    {"Iptc4xmpCore:IntellectualGenre", &TXMP::IPTCIntellectualGenre},
    {"photoshop:TransmissionReference", &TXMP::IPTCJobID},
    {"Iptc4xmpCore:Location", &TXMP::IPTCLocation},
    {"photoshop:Credit", &TXMP::IPTCProvider},
    {"xapRights:UsageTerms", &TXMP::IPTCRightsUsageTerms},
    {"xapRights:Marked", &TXMP::MarkedString},
    {"photoshop:Marked", &TXMP::MarkedString},
    {"photoshop:Source", &TXMP::IPTCSource},
    {"photoshop:Urgency", &TXMP::IPTCUrgency},
    {"photoshop:Category", &TXMP::IPTCCategory},
    {"xap:Rating", &TXMP::XMPRating},
    {"xmp:Rating", &TXMP::XMPRating},
    {"MicrosoftPhoto:Rating", &TXMP::MSRating},
    {"Iptc4xmpExt:MaxAvailHeight", &TXMP::IPTCMaxAvailHeight, true},
    {"Iptc4xmpExt:MaxAvailWidth", &TXMP::IPTCMaxAvailWidth, true},
    {"plus:Version", &TXMP::PLUSVersion},
    {"plus:MinorModelAgeDisclosure", &TXMP::PLUSMinorModelAgeDisclosure},
    {"plus:ModelReleaseStatus", &TXMP::PLUSModelReleaseStatus},
    {"plus:PropertyReleaseStatus", &TXMP::PLUSPropertyReleaseStatus},
    {"plus:ImageSupplierImageID", &TXMP::PLUSImageSupplierImageID},
};

// Simple properties in element form.
const Field kElementFields[] = {
    {"photoshop:City", &TXMP::IPTCCity},
    {"photoshop:Country", &TXMP::IPTCCountry},
    {"Iptc4xmpCore:CountryCode", &TXMP::IPTCCountryCode},
    {"Iptc4xmpCore:CiAdrCity", &TXMP::IPTCCiAdrCity},
    {"Iptc4xmpCore:CiAdrCtry", &TXMP::IPTCCiAdrCtry},
    {"Iptc4xmpCore:CiAdrExtadr", &TXMP::IPTCCiAdrExtadr},
    {"Iptc4xmpCore:CiAdrPcode", &TXMP::IPTCCiAdrPcode},
    {"Iptc4xmpCore:CiAdrRegion", &TXMP::IPTCCiAdrRegion},
    {"Iptc4xmpCore:CiEmailWork", &TXMP::IPTCCiEmailWork},
    {"Iptc4xmpCore:CiTelWork", &TXMP::IPTCCiTelWork},
    {"Iptc4xmpCore:CiUrlWork", &TXMP::IPTCCiUrlWork},
    {"photoshop:AuthorsPosition", &TXMP::IPTCCreatorJobTitle},
    {"photoshop:DateCreated", &TXMP::IPTCDateCreated},
    {"photoshop:CaptionWriter", &TXMP::IPTCDescriptionWriter},
    {"photoshop:Headline", &TXMP::IPTCHeadline},
    {"photoshop:Instructions", &TXMP::IPTCInstructions},
    {"Iptc4xmpCore:IntellectualGenre", &TXMP::IPTCIntellectualGenre},
    {"photoshop:TransmissionReference", &TXMP::IPTCJobID},
    {"Iptc4xmpCore:Location", &TXMP::IPTCLocation},
    {"photoshop:Credit", &TXMP::IPTCProvider},
    {"photoshop:State", &TXMP::IPTCProvinceState},
    {"photoshop:Source", &TXMP::IPTCSource},
    {"xapRights:Marked", &TXMP::MarkedString},
    {"photoshop:Marked", &TXMP::MarkedString},
    {"xap:Rating", &TXMP::XMPRating},
    {"xmp:Rating", &TXMP::XMPRating},
    {"MicrosoftPhoto:Rating", &TXMP::MSRating},
    {"photoshop:Urgency", &TXMP::IPTCUrgency},
    {"photoshop:Category", &TXMP::IPTCCategory},
};

// Members of the creator contact info, read from its attributes when it has no children.
const Field kContactFields[] = {
    {"Iptc4xmpCore:CiAdrCity", &TXMP::IPTCCiAdrCity},     {"Iptc4xmpCore:CiAdrCtry", &TXMP::IPTCCiAdrCtry},
    {"Iptc4xmpCore:CiAdrExtadr", &TXMP::IPTCCiAdrExtadr}, {"Iptc4xmpCore:CiAdrPcode", &TXMP::IPTCCiAdrPcode},
    {"Iptc4xmpCore:CiAdrRegion", &TXMP::IPTCCiAdrRegion}, {"Iptc4xmpCore:CiEmailWork", &TXMP::IPTCCiEmailWork},
    {"Iptc4xmpCore:CiTelWork", &TXMP::IPTCCiTelWork},     {"Iptc4xmpCore:CiUrlWork", &TXMP::IPTCCiUrlWork},
};

struct TextList {
  std::string_view name;
  TStringList TXMP::*list;
};
const TextList kBagLists[] = {
    {"dc:subject", &TXMP::IPTCKeywords},
    {"Iptc4xmpCore:Scene", &TXMP::IPTCScene},
    {"Iptc4xmpCore:SubjectCode", &TXMP::IPTCSubjectCode},
    {"photoshop:SupplementalCategory", &TXMP::IPTCSupplementalCategories},
    {"Iptc4xmpExt:OrganisationInImageCode", &TXMP::IPTCOrganisationInImageCode},
    {"Iptc4xmpExt:OrganisationInImageName", &TXMP::IPTCOrganisationInImageName},
    {"Iptc4xmpExt:PersonInImage", &TXMP::IPTCPersonInImage},
    {"plus:ModelReleaseID", &TXMP::PLUSModelReleaseID},
    {"plus:PropertyReleaseID", &TXMP::PLUSPropertyReleaseID},
};

struct LangAlt {
  std::string_view name;
  WideString TXMP::*text;
};
const LangAlt kLangAlts[] = {
    {"dc:rights", &TXMP::IPTCCopyrightNotice},        {"dc:description", &TXMP::IPTCDescription},
    {"dc:title", &TXMP::IPTCTitle},                   {"xapRights:UsageTerms", &TXMP::IPTCRightsUsageTerms},
    {"Iptc4xmpExt:Event", &TXMP::IPTCEvent},
};

WideString Trimmed(const XmlElement& e) { return TrimXmlSpace(e.TextContent()); }

void ReadAttributeFields(TXMP& xmp, const XmlElement& node, std::span<const Field> fields) {
  WideString value;
  for (const Field& f : fields)
    if (node.Attribute(f.name, value)) Apply(xmp, f, value);
}

// The trimmed text of the first element child of every container of that name.
void ReadFirstItem(const XmlElement& property, std::string_view container, WideString& field) {
  property.ForEachChildNamed(container, [&](const XmlElement& c) {
    if (XmlElement first = c.FirstChildElement()) field = Trimmed(first);
  });
}

// The trimmed text of every element child of every container of that name.
void ReadAllItems(const XmlElement& property, std::string_view container, TStringList& list) {
  property.ForEachChildNamed(container, [&](const XmlElement& c) {
    c.ForEachChildElement([&](const XmlElement& item) { list.Add(Trimmed(item)); });
  });
}

// Structure members, each read from an attribute of the item; a missing one stays empty.
template <class T, size_t N>
void ReadMembers(T& item, const XmlElement& node, const xmp::Member<T> (&members)[N]) {
  WideString value;
  for (const xmp::Member<T>& m : members)
    if (node.Attribute(m.name, value)) item.*(m.field) = value;
}

// An array of structures whose members are attributes of its rdf:li items.
template <class T, size_t N>
void ReadStructureArray(const XmlElement& property, std::string_view container, const xmp::Member<T> (&members)[N],
                        TStructureList<T>& list) {
  property.ForEachChildNamed(container, [&](const XmlElement& c) {
    if (!c.HasChildNodes()) return;
    c.ForEachChildNamed("rdf:li", [&](const XmlElement& li) {
      T item;
      ReadMembers(item, li, members);
      if (item.HasValues()) list.AddCopy(item);
    });
  });
}

void ReadArtworkDescription(TArtworkOrObjectDetails& item, const XmlElement& desc) {
  ReadMembers(item, desc, xmp::kArtworkAttributesBeforeDate);
  ReadMembers(item, desc, xmp::kArtworkAttributesAfterDate);
  WideString value;
  if (desc.Attribute(xmp::kArtworkDateCreated, value)) ParseXmpDate(value, item.DateCreated);
  if (!desc.HasChildNodes()) return;
  desc.ForEachChildElement([&](const XmlElement& p) {
    for (const auto& m : xmp::kArtworkLangAlts)
      if (p.Is(m.name) && p.HasChildNodes())
        p.ForEachChildNamed("rdf:Alt", [&](const XmlElement& alt) {
          if (!alt.HasChildNodes()) return;
          if (XmlElement first = alt.FirstChildElement()) item.*(m.field) = Trimmed(first);
        });
    auto list = [&](std::string_view name, std::string_view container, TStringList& target) {
      if (!p.Is(name) || !p.HasChildNodes()) return;
      p.ForEachChildNamed(container, [&](const XmlElement& c) {
        if (c.HasChildNodes()) c.ForEachChildElement([&](const XmlElement& li) { target.Add(Trimmed(li)); });
      });
    };
    list("Iptc4xmpExt:AOCreator", "rdf:Seq", item.Creator);
    list("Iptc4xmpExt:AOCreatorId", "rdf:Seq", item.CreatorId);
    list("Iptc4xmpExt:AOStylePeriod", "rdf:Bag", item.StylePeriod);
  });
}

void ReadArtworkOrObject(TXMP& xmp, const XmlElement& property) {
  if (!property.HasChildNodes()) return;
  property.ForEachChildNamed("rdf:Bag", [&](const XmlElement& bag) {
    if (!bag.HasChildNodes()) return;
    bag.ForEachChildNamed("rdf:li", [&](const XmlElement& li) {
      if (!li.HasChildNodes()) return;
      TArtworkOrObjectDetails item;
      li.ForEachChildNamed("rdf:Description", [&](const XmlElement& desc) {
        ReadArtworkDescription(item, desc);
        if (item.HasValues()) xmp.IPTCArtworkOrObject.AddCopy(item);
      });
    });
  });
}

void ReadLocations(const XmlElement& property, TStructureList<TLocationDetails>& list) {
  if (!property.HasChildNodes()) return;
  property.ForEachChildNamed("rdf:Bag", [&](const XmlElement& bag) {
    if (!bag.HasChildNodes()) return;
    bag.ForEachChildNamed("rdf:li", [&](const XmlElement& li) {
      TLocationDetails item;
      ReadMembers(item, li, xmp::kLocationMembers);
      li.ForEachChildNamed("Iptc4xmpExt:LocationId", [&](const XmlElement& ids) {
        if (!ids.HasChildNodes()) return;
        ids.ForEachChildNamed("rdf:Bag", [&](const XmlElement& idBag) {
          if (!idBag.HasChildNodes()) return;
          idBag.ForEachChildNamed("rdf:li", [&](const XmlElement& id) { item.LocationId.Add(Trimmed(id)); });
        });
      });
      if (item.HasValues()) list.AddCopy(item);
    });
  });
}

void ReadImageSupplier(TXMP& xmp, const XmlElement& property) {
  property.ForEachChildNamed("rdf:Seq", [&](const XmlElement& seq) {
    if (!seq.HasChildNodes()) return;
    const XmlElement li = seq.FirstChildNamed("rdf:li");
    if (!li) return;
    TImageSupplierDetail& s = xmp.PLUSImageSupplier;
    if (!li.Attribute("plus:ImageSupplierName", s.ImageSupplierName)) s.ImageSupplierName.clear();
    if (!li.Attribute("plus:ImageSupplierID", s.ImageSupplierID)) s.ImageSupplierID.clear();
  });
}

// People-tag regions: one region per item of each rdf:Bag, read from the child elements of the
// item's description. A region without a display name is not added.
void ReadMPRegions(TXMP& xmp, const XmlElement& regions) {
  regions.ForEachChildNamed("rdf:Bag", [&](const XmlElement& bag) {
    bag.ForEachChildElement([&](const XmlElement& item) {
      item.ForEachChild([&](const XmlElement& desc) {
        WideString name, rectangle, email, liveId;
        desc.ForEachChildElement([&](const XmlElement& p) {
          if (p.Is("MPReg:PersonDisplayName"))
            name = Trimmed(p);
          else if (p.Is("MPReg:Rectangle"))
            rectangle = Trimmed(p);
          else if (p.Is("MPReg:PersonEmailDigest"))
            email = Trimmed(p);
          else if (p.Is("MPReg:PersonLiveIdCID"))
            liveId = Trimmed(p);
        });
        if (name.empty()) return;
        TMPRegion& r = xmp.MPRegionList[size_t(xmp.AddMPRegion(name))];
        if (!rectangle.empty()) ParseXmpRectangle(rectangle, r.X, r.Y, r.Width, r.Height);
        if (!email.empty()) r.EmailEnc = email;
        if (!liveId.empty()) r.LiveId = liveId;
      });
    });
  });
}

void ReadAttributes(TXMP& xmp, const XmlElement& description) {
  ReadAttributeFields(xmp, description, kAttributeFields);
}

void ReadElements(TXMP& xmp, const XmlElement& parent) {
  parent.ForEachChild([&](const XmlElement& node) {
    const std::string_view name = node.Name();
    if (name.empty()) return;
    for (const Field& f : kElementFields)
      if (name == f.name) Apply(xmp, f, Trimmed(node));
    if (name == "Iptc4xmpCore:CreatorContactInfo") {
      if (node.HasChildNodes())
        ReadElements(xmp, node);
      else
        ReadAttributeFields(xmp, node, kContactFields);
    }
    for (const TextList& l : kBagLists)
      if (name == l.name) ReadAllItems(node, "rdf:Bag", xmp.*(l.list));
    for (const LangAlt& l : kLangAlts)
      if (name == l.name) ReadFirstItem(node, "rdf:Alt", xmp.*(l.text));
    if (name == "dc:creator") ReadFirstItem(node, "rdf:Seq", xmp.IPTCCreator);
    if (name == "MPRI:Regions") ReadMPRegions(xmp, node);
    if (name == "Iptc4xmpExt:ArtworkOrObject") ReadArtworkOrObject(xmp, node);
    if (name == "Iptc4xmpExt:LocationShown") ReadLocations(node, xmp.IPTCLocationShown);
    if (name == "Iptc4xmpExt:LocationCreated") ReadLocations(node, xmp.IPTCLocationCreated);
    if (name == "Iptc4xmpExt:RegistryId") ReadStructureArray(node, "rdf:Bag", xmp::kRegistryMembers, xmp.IPTCRegistryId);
    if (name == "plus:CopyrightOwner")
      ReadStructureArray(node, "rdf:Seq", xmp::kCopyrightOwnerMembers, xmp.PLUSCopyrightOwner);
    if (name == "Iptc4xmpExt:EmbdEncRightsExpr")
      ReadStructureArray(node, "rdf:Bag", xmp::kRightsExprMembers, xmp.IPTCEmbdEncRightsExpr);
    if (name == "plus:ImageCreator") ReadStructureArray(node, "rdf:Seq", xmp::kImageCreatorMembers, xmp.PLUSImageCreator);
    if (name == "plus:Licensor") ReadStructureArray(node, "rdf:Seq", xmp::kLicensorMembers, xmp.PLUSLicensor);
    if (name == "plus:ImageSupplier") ReadImageSupplier(xmp, node);
  });
}

}  // namespace

void TXMP::ReadXMPBytes(std::span<const uint8_t> bytes) {
  Clear();
  XmlReadDocument doc;
  if (!doc.Parse(bytes)) return;
  bool inPacket = false;
  WideString ns;
  doc.Walk([&](const XmlElement& node) {
    if (!node.IsElement()) return;
    if ((node.Is("x:xmpmeta") || node.Is("x:xapmeta")) && node.Attribute("xmlns:x", ns) && ns == u"adobe:ns:meta/")
      inPacket = true;
    if (node.Is("xmp:xmpmeta") && node.Attribute("xmlns:xmp", ns) && ns == u"adobe:ns:meta/") inPacket = true;
    if (inPacket && node.Is("rdf:Description")) {
      ReadAttributes(*this, node);
      ReadElements(*this, node);
    }
  });
}

}  // namespace vl
