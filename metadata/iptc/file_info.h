// The IPTC file-info record of an image: the editorial fields of IIM record 2 with the copyright
// flag and image URL resources beside them, the mapping of fields to datasets in both directions,
// and the FFO stream in which the record alone is saved to a side file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "metadata/iptc/app14_segment.h"
#include "metadata/marked_text.h"
#include "platform/core/streams.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"

namespace vl {

class TFileInfo {
 public:
  // Makes the record equal to a new one.
  void Clear() { *this = TFileInfo(); }
  // Empties the IPTC record alone: the Photoshop resources carried beside it stay (they belong to
  // the image, not to its IPTC datasets); the digest of the IPTC data goes with that data.
  void ClearRecord();
  // Copies every field and both lists.
  void Assign(const TFileInfo& source) {
    if (this != &source) *this = source;
  }

  // Fills fields from the IPTC resources and keeps what the fields do not hold (other datasets,
  // other resources) to be written back; does not clear the record or set HasFileInfo (both are
  // the caller's, see TApp14Segment::HasFileInfoResources). A first IPTC-NAA resource without
  // datasets ends the reading of fields. The XMP packet, the EXIF block and the ICC profile are
  // not kept: their records hold them (see record_resources.h).
  void ReadFromAPP14(const TApp14Segment& app14);
  // A new resource list ("Photoshop 3.0") built from the fields: IPTC-NAA "Caption" always, then
  // "Image URL" when ImageURL is set and "Copyright Flag" when CopyrightFlag is true, with the
  // resources carried from the file read before and after them as they stood. The texts are
  // written one byte per character (Windows-1252) when each reads back so (a text read that way
  // as it stands, any other when it fits Latin-1 less the C1 controls, see FitsOneByte) and the
  // file read did not code them in UTF-8; otherwise as UTF-8, with dataset 1:90 saying so, so
  // that no character loses its high byte. A value the file held goes back as the dataset that
  // held it, with its bytes, while the record's coding stays.
  TApp14Segment WriteToApp14() const;
  // The resources a container writes: those of WriteToApp14, the record's own only when
  // HasFileInfo, less the carried ones whose ids the container writes itself from other state.
  // An IPTC digest (0x0425) read is written again as the MD5 of the IPTC data written, or left out
  // with it. The IPTC data is padded with zeros to a multiple of `iptcAlignment` bytes. The list
  // is empty when there is nothing to write.
  TApp14Segment PhotoshopResources(std::span<const uint16_t> writtenApart = {}, uint32_t iptcAlignment = 1) const;
  // The IPTC-NAA resource alone: the datasets carried from records 0 and 1, the record version,
  // the fields in their fixed order, then the other datasets carried from records 2 and later.
  TBIMSegment IPTCResource() const;

  // Whether the texts are written as UTF-8 (with dataset 1:90 saying so) rather than one byte
  // per character: when the file read coded them so, or a text holds a character that one byte
  // would not give back.
  bool WritesUTF8() const { return IPTCResource().IsUTF8(); }

  // The FFO stream. Loading replaces the record only when the whole stream reads; a stream of
  // fewer than 9 bytes or one that ends inside the URL or a dataset fails with EvlJPEGError
  // "Invalid File Info." and leaves the record as it was.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  bool Marked() const { return MarkedTextIsTrue(MarkedString); }
  void SetMarked(bool value) { MarkedString = MarkedText(value); }
  bool MarkedDefined() const { return MarkedTextIsDefined(MarkedString); }
  void SetMarkedDefined(bool value) { SetMarkedTextDefined(MarkedString, value); }

  // Other names of three fields.
  WideString& Title() { return ObjectName; }
  WideString& Author() { return Byline; }
  WideString& AuthorPosition() { return BylineTitle; }
  // CustomField1 .. CustomField20 by their number (1-based); EListError outside 1..20.
  WideString& CustomField(int n);
  const WideString& CustomField(int n) const { return const_cast<TFileInfo*>(this)->CustomField(n); }

  // The thumbnails among the carried resources: pictures of the pixels of the file read, which a
  // writer may give again only while the image is that file's, pixel for pixel.
  bool HasPreviews() const;
  void DropPreviews();

  bool operator==(const TFileInfo&) const = default;

  bool HasFileInfo = false;  // whether encoders write the record at all
  WideString Caption;
  WideString CaptionWriter;
  WideString Headline;
  WideString SpecialInstructions;
  WideString ObjectName;
  TDateTime DateCreated = 0;
  WideString City;
  WideString ProvinceState;
  WideString CountryName;
  WideString Category;
  uint8_t Urgency = 0;
  WideString Byline;
  WideString BylineTitle;
  WideString Credit;
  WideString Source;
  WideString OTR;
  WideString CopyrightNotice;
  bool CopyrightFlag = false;
  WideString ImageURL;
  TStringList Keywords;
  TStringList SupplementalCategories;
  WideString MarkedString;  // "True", "False" or empty; carried to and from XMP only
  WideString JobName;
  TDateTime TimeCreated = 0;
  int16_t TimeCreatedZone = 0;  // the zone of TimeCreated, in minutes east of UTC
  TDateTime DateReleased = 0;
  TDateTime TimeReleased = 0;
  int16_t TimeReleasedZone = 0;  // the zone of TimeReleased, in minutes east of UTC
  WideString EditStatus;
  WideString FixtureIdentifier;
  WideString ReferenceService;
  TDateTime ReferenceDate = 0;
  WideString ReferenceNumber;
  WideString OriginatingProgram;
  WideString ProgramVersion;
  WideString ObjectCycle;
  WideString Sublocation;
  WideString CountryCode;
  WideString LocalCaption;
  std::array<WideString, 20> CustomFields;
  WideString ImageNotes;
  WideString E7;  // read from dataset 231, never written
  WideString E8;  // read from dataset 232, never written
  WideString PostalCode;

  // What the record does not hold, carried through a rewrite as the file read had it: the IIM
  // datasets the fields do not take (other records, other numbers, the record version, E7 and
  // E8), in file order; the coded character set (dataset 1:90); and the Photoshop resources but
  // IPTC and XMP, those that stood before the first IPTC resource apart from those after it.
  TSegmentList OtherDatasets;
  // Every dataset the fields and the two lists were read from, in file order. Where the file held
  // a field's dataset more than once (two By-lines, reference triplets given twice), the field
  // holds one of them as the table says, and a write gives back every one of them as long as the
  // field still holds that value; a field given another value is written alone. A value written
  // that the file held (a field's, a list entry's) goes back as the dataset that held it, with its
  // bytes. Records compare by their values alone, whatever file they were read from.
  struct ReadDatasets {
    TSegmentList items;
    bool operator==(const ReadDatasets&) const { return true; }
  };
  ReadDatasets FieldDatasets;
  WideString CodedCharacterSet;
  std::vector<TBIMSegment> ResourcesBefore;
  std::vector<TBIMSegment> ResourcesAfter;

 private:
  TApp14Segment BuildResources(bool withFields, std::span<const uint16_t> writtenApart, uint32_t iptcAlignment) const;
};

// Whether a dataset is text, by the table of record 2's datasets: every dataset IIM 4.2 defines
// there but the binary ones (2:0 the record version, 2:125 the rasterized caption, 2:200 to 2:202
// the object preview, whatever custom fields 1 to 3 read it as), and the numbers other software
// writes its texts under (2:184 to 2:191, 2:221, 2:225, 2:228, 2:230 to 2:232, 2:255), whether or
// not a field of the record takes them. Binary datasets, the numbers the table does not name
// (custom fields 4 to 20 among them) and the datasets of other records are no text: their bytes
// are never recoded.
bool IsTextDataset(uint8_t record, uint8_t number);

// IIM date text CCYYMMDD (always four year digits) and its reading: 0 when a part is no number,
// is 0, or the three form no date.
WideString IPTCDateText(TDateTime date);
TDateTime IPTCTextToDate(std::u16string_view text);
// IIM time text HHMMSS+HHMM (or -HHMM): the time of day and its zone in minutes east of UTC.
WideString IPTCTimeText(TDateTime time, int zoneMinutes = 0);
// The zone that follows the time of day of an IIM time text ("143000+0100", "14:30:00-05:30"), in
// minutes east of UTC; 0 when there is none or it is no zone.
int16_t IPTCTimeZone(std::u16string_view text);

}  // namespace vl
