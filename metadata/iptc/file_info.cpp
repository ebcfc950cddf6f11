#include "metadata/iptc/file_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "metadata/iptc/md5.h"
#include "metadata/iptc/record_resources.h"
#include "metadata/value_conversions.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// The datasets of the application record (record 2) and their kinds, in the order of their
// numbers: every dataset IIM 4.2 defines, and the numbers other software writes its own texts
// under (2:121, and 2:184 and up), as exiftool reads them. Whether a dataset is text is its own
// property, not whether a field of the record takes it: text datasets are recoded with the record;
// binary ones, and the numbers this table does not name, keep their bytes.
enum class DatasetKind : uint8_t { Text, Binary };
struct ApplicationDataset {
  uint8_t number;
  std::string_view name;
  DatasetKind kind;
};
constexpr DatasetKind kText = DatasetKind::Text, kBinary = DatasetKind::Binary;
constexpr ApplicationDataset kApplicationDatasets[] = {
    {0, "Record Version", kBinary},  // two bytes, a binary number
    {3, "Object Type Reference", kText},
    {4, "Object Attribute Reference", kText},
    {5, "Object Name", kText},
    {7, "Edit Status", kText},
    {8, "Editorial Update", kText},
    {10, "Urgency", kText},
    {12, "Subject Reference", kText},
    {15, "Category", kText},
    {20, "Supplemental Category", kText},
    {22, "Fixture Identifier", kText},
    {25, "Keywords", kText},
    {26, "Content Location Code", kText},
    {27, "Content Location Name", kText},
    {30, "Release Date", kText},
    {35, "Release Time", kText},
    {37, "Expiration Date", kText},
    {38, "Expiration Time", kText},
    {40, "Special Instructions", kText},
    {42, "Action Advised", kText},
    {45, "Reference Service", kText},
    {47, "Reference Date", kText},
    {50, "Reference Number", kText},
    {55, "Date Created", kText},
    {60, "Time Created", kText},
    {62, "Digital Creation Date", kText},
    {63, "Digital Creation Time", kText},
    {65, "Originating Program", kText},
    {70, "Program Version", kText},
    {75, "Object Cycle", kText},
    {80, "By-line", kText},
    {85, "By-line Title", kText},
    {90, "City", kText},
    {92, "Sub-location", kText},
    {95, "Province/State", kText},
    {100, "Country/Primary Location Code", kText},
    {101, "Country/Primary Location Name", kText},
    {103, "Original Transmission Reference", kText},
    {105, "Headline", kText},
    {110, "Credit", kText},
    {115, "Source", kText},
    {116, "Copyright Notice", kText},
    {118, "Contact", kText},
    {120, "Caption/Abstract", kText},
    {121, "Local Caption", kText},
    {122, "Writer/Editor", kText},
    {125, "Rasterized Caption", kBinary},  // a bitmap of the caption
    {130, "Image Type", kText},
    {131, "Image Orientation", kText},
    {135, "Language Identifier", kText},
    {150, "Audio Type", kText},
    {151, "Audio Sampling Rate", kText},
    {152, "Audio Sampling Resolution", kText},
    {153, "Audio Duration", kText},
    {154, "Audio Outcue", kText},
    {184, "Job ID", kText},
    {185, "Master Document ID", kText},
    {186, "Short Document ID", kText},
    {187, "Unique Document ID", kText},
    {188, "Owner ID", kText},
    {189, "", kText},  // 189 to 191: ids other software writes as text, under no common name
    {190, "", kText},
    {191, "", kText},
    {200, "ObjectData Preview File Format", kBinary},  // two bytes, a binary number
    {201, "ObjectData Preview File Format Version", kBinary},  // two bytes, a binary number
    {202, "ObjectData Preview Data", kBinary},
    {221, "Prefs", kText},
    {225, "Classify State", kText},
    {228, "Similarity Index", kText},
    {230, "Document Notes", kText},
    {231, "Document History", kText},
    {232, "Exif Camera Info", kText},
    {255, "Catalog Sets", kText},
};

constexpr bool Ascending(const auto& table) {
  return std::adjacent_find(std::begin(table), std::end(table),
                            [](const auto& a, const auto& b) { return a.number >= b.number; }) == std::end(table);
}
static_assert(Ascending(kApplicationDatasets), "one row a dataset, in the order of their numbers");

// The text datasets of the table, by number.
constexpr std::array<bool, 256> kApplicationTexts = [] {
  std::array<bool, 256> text{};
  for (const ApplicationDataset& d : kApplicationDatasets) text[d.number] = d.kind == kText;
  return text;
}();
constexpr bool IsApplicationText(uint8_t number) { return kApplicationTexts[number]; }

// Text fields and their datasets, in the order they are written. `first` keeps the first
// occurrence on reading; the others take the last. Unwritten ones are read only.
struct TextDataset {
  uint8_t number;
  WideString TFileInfo::*field;
  bool first;
  bool written = true;
};

constexpr TextDataset kTextDatasets[] = {
    {120, &TFileInfo::Caption, true},
    {122, &TFileInfo::CaptionWriter, true},
    {105, &TFileInfo::Headline, true},
    {40, &TFileInfo::SpecialInstructions, true},
    {5, &TFileInfo::ObjectName, true},
    {90, &TFileInfo::City, true},
    {95, &TFileInfo::ProvinceState, true},
    {101, &TFileInfo::CountryName, true},
    {15, &TFileInfo::Category, true},
    {80, &TFileInfo::Byline, true},
    {85, &TFileInfo::BylineTitle, true},
    {110, &TFileInfo::Credit, true},
    {115, &TFileInfo::Source, true},
    {103, &TFileInfo::OTR, true},
    {116, &TFileInfo::CopyrightNotice, true},
    {7, &TFileInfo::EditStatus, false},
    {22, &TFileInfo::FixtureIdentifier, false},
    {45, &TFileInfo::ReferenceService, false},
    {50, &TFileInfo::ReferenceNumber, false},
    {65, &TFileInfo::OriginatingProgram, false},
    {70, &TFileInfo::ProgramVersion, false},
    {75, &TFileInfo::ObjectCycle, false},
    {92, &TFileInfo::Sublocation, false},
    {100, &TFileInfo::CountryCode, false},
    {121, &TFileInfo::LocalCaption, false},
    // Custom fields 200..219 stand here in the writing order.
    {230, &TFileInfo::ImageNotes, false},
    {231, &TFileInfo::E7, false, false},
    {232, &TFileInfo::E8, false, false},
};
// Custom fields 1 to 20 take datasets 200 to 219, whatever those hold: the first three the
// object preview of other software (file format, format version, data), which is binary.
constexpr uint8_t kFirstCustomField = 200;
constexpr size_t kCustomFieldCount = std::tuple_size_v<decltype(TFileInfo::CustomFields)>;

// Dates, and times with their zones, in the order they are written.
struct DateDataset {
  uint8_t number;
  TDateTime TFileInfo::*field;
  int16_t TFileInfo::*zone = nullptr;  // times only
};
constexpr DateDataset kDateDatasets[] = {
    {55, &TFileInfo::DateCreated},
    {30, &TFileInfo::DateReleased},
    {60, &TFileInfo::TimeCreated, &TFileInfo::TimeCreatedZone},
    {35, &TFileInfo::TimeReleased, &TFileInfo::TimeReleasedZone},
    {47, &TFileInfo::ReferenceDate},
};

constexpr uint8_t kKeywords = 25;
constexpr uint8_t kSupplementalCategory = 20;
constexpr uint8_t kUrgency = 10;

// Every dataset a text or date field (or a list) reads and writes is a text of the table.
constexpr bool AllTexts(const auto& table) {
  return std::all_of(std::begin(table), std::end(table), [](const auto& t) { return IsApplicationText(t.number); });
}
static_assert(AllTexts(kTextDatasets) && AllTexts(kDateDatasets) && IsApplicationText(kKeywords) &&
              IsApplicationText(kSupplementalCategory) && IsApplicationText(kUrgency));

bool TakenByCustomField(uint8_t n) { return n >= kFirstCustomField && n < kFirstCustomField + kCustomFieldCount; }

// Applies a record-2 dataset to its field. False when no field writes it back, so that the
// dataset is carried as it was: numbers the record has no field for, the record version, and E7
// and E8, which are read but never written.
bool ApplyDataset(TFileInfo& info, const TSegmentData& d) {
  const uint8_t n = d.DataSetNumber;
  // Version 2 is what the writer writes anyway; any other stays as the file had it.
  if (n == kRecordVersion) return d.Text == WideString(u"\x00\x02", 2);
  for (const TextDataset& t : kTextDatasets)
    if (t.number == n) {
      WideString& field = info.*(t.field);
      if (!t.first || field.empty()) field = d.Text;
      return t.written;
    }
  if (TakenByCustomField(n)) {
    info.CustomFields[n - kFirstCustomField] = d.Text;
    return true;
  }
  for (const DateDataset& t : kDateDatasets)
    if (t.number == n) {
      if (t.zone) {
        info.*(t.field) = IPTCTimeToTime(d.Text);
        info.*(t.zone) = IPTCTimeZone(d.Text);
      } else {
        info.*(t.field) = IPTCTextToDate(d.Text);
      }
      return true;
    }
  if (n == kKeywords) {
    info.Keywords.Add(d.Text);
  } else if (n == kSupplementalCategory) {
    info.SupplementalCategories.Add(d.Text);
  } else if (n == kUrgency) {
    int64_t v;
    info.Urgency = TryStrToInt64(d.Text, v) ? uint8_t(v) : 0;
  } else {
    return false;
  }
  return true;
}

// The text a record writes for the dataset of one of its single-valued fields (empty when it
// writes none); false when the number is no such field's (the lists, the record version, the
// datasets read but never written, numbers without a field).
bool FieldText(const TFileInfo& info, uint8_t n, WideString& text) {
  for (const TextDataset& t : kTextDatasets)
    if (t.number == n) {
      text = info.*(t.field);
      return t.written;
    }
  if (TakenByCustomField(n)) {
    text = info.CustomFields[n - kFirstCustomField];
    return true;
  }
  for (const DateDataset& t : kDateDatasets)
    if (t.number == n) {
      const TDateTime v = info.*(t.field);
      text = v == 0 ? WideString() : t.zone ? IPTCTimeText(v, info.*(t.zone)) : IPTCDateText(v);
      return true;
    }
  if (n == kUrgency) {
    text = info.Urgency != 0 ? IntToStr(info.Urgency) : WideString();
    return true;
  }
  return false;
}

// The datasets a record's fields and lists were read from, found by number and text: a value the
// file held is written as the dataset that held it, so that its bytes stay (a text that is no
// UTF-8 where the file said UTF-8, a text read through the code page). Each is given out once, in
// file order, so that a list holding a text twice gets both datasets back; after that the last
// one is given out again. A file that repeats one text many times costs a look-up a value.
class ReadDatasetIndex {
 public:
  explicit ReadDatasetIndex(const TSegmentList& items) : given_(items.size(), 0) {
    order_.reserve(items.size());
    for (const TSegmentData& d : items) order_.push_back(&d);
    std::stable_sort(order_.begin(), order_.end(), Less);
  }
  const TSegmentData* Take(uint8_t number, const WideString& text) {
    TSegmentData key;
    key.DataSetNumber = number;
    key.Text = text;
    const auto [first, last] = std::equal_range(order_.begin(), order_.end(), &key, Less);
    if (first == last) return nullptr;
    // The datasets of one value are given out in turn, counted at the first of them.
    size_t& given = given_[size_t(first - order_.begin())];
    if (given < size_t(last - first)) return first[ptrdiff_t(given++)];
    return *(last - 1);
  }

 private:
  static bool Less(const TSegmentData* a, const TSegmentData* b) {
    return a->DataSetNumber != b->DataSetNumber ? a->DataSetNumber < b->DataSetNumber : a->Text < b->Text;
  }
  std::vector<const TSegmentData*> order_;
  std::vector<size_t> given_;
};

bool ValidDay(TDateTime value) { return std::isfinite(value) && value >= -693593.0 && value < 2958466.0; }

}  // namespace

bool IsTextDataset(uint8_t record, uint8_t number) { return record == kApplicationRecord && IsApplicationText(number); }

WideString IPTCDateText(TDateTime date) {
  if (!ValidDay(date)) return WideString();
  int y, m, d;
  DecodeDate(date, y, m, d);
  // Always four year digits: a shorter year would not read back.
  return Format("%04d%02d%02d", y, m, d);
}

TDateTime IPTCTextToDate(std::u16string_view text) {
  if (text.size() < 8) return 0;
  int32_t y, m, d;
  TDateTime result;
  if (!TryStrToInt(text.substr(0, 4), y) || !TryStrToInt(text.substr(4, 2), m) || !TryStrToInt(text.substr(6, 2), d))
    return 0;
  if (y == 0 || m == 0 || d == 0 || !TryEncodeDate(y, m, d, result)) return 0;
  return result;
}

WideString IPTCTimeText(TDateTime time, int zoneMinutes) {
  if (!std::isfinite(time)) return WideString();
  int h, m, s, ms;
  DecodeTime(time, h, m, s, ms);
  const int zone = std::abs(zoneMinutes) % (24 * 60);
  return Format("%02d%02d%02d%c%02d%02d", h, m, s, zoneMinutes < 0 ? '-' : '+', zone / 60, zone % 60);
}

int16_t IPTCTimeZone(std::u16string_view text) {
  // The sign stands after the six digits of the time, or after the eight characters of a time
  // written with separators.
  size_t sign = std::u16string_view::npos;
  for (size_t i = 6; i < text.size() && sign == std::u16string_view::npos; ++i)
    if (text[i] == u'+' || text[i] == u'-') sign = i;
  if (sign == std::u16string_view::npos) return 0;
  int digits[4], count = 0;
  for (char16_t c : text.substr(sign + 1)) {
    if (c == u':') continue;
    if (c < u'0' || c > u'9' || count == 4) return 0;
    digits[count++] = c - u'0';
  }
  if (count != 4) return 0;
  const int hours = digits[0] * 10 + digits[1], minutes = digits[2] * 10 + digits[3];
  if (hours > 23 || minutes > 59) return 0;
  const int zone = hours * 60 + minutes;
  return int16_t(text[sign] == u'-' ? -zone : zone);
}

WideString& TFileInfo::CustomField(int n) {
  if (n < 1 || n > int(CustomFields.size())) RaiseListIndexError(n);
  return CustomFields[size_t(n - 1)];
}

void TFileInfo::ReadFromAPP14(const TApp14Segment& app14) {
  bool fileInfoSeen = false, ended = false;
  for (int i = 0; i < app14.BIMCount(); ++i) {
    const TBIMSegment& r = app14.GetBIMSegment(i);
    const uint16_t id = r.Id();
    if (!IsFileInfoResource(id)) {
      // The XMP, EXIF and ICC records hold the packet, the EXIF block and the profile; every
      // other resource is carried as it is.
      if (id != kXMPResource && !RestatesARecord(id)) (fileInfoSeen ? ResourcesAfter : ResourcesBefore).push_back(r);
      continue;
    }
    fileInfoSeen = true;
    if (ended) continue;
    switch (id) {
      case kIPTCResource:
        if (r.SegmentCount() == 0 && r.CodedCharacterSet.empty()) {
          ended = true;
          break;
        }
        if (!r.CodedCharacterSet.empty()) CodedCharacterSet = r.CodedCharacterSet;
        for (const TSegmentData& d : r.Items()) {
          if (d.Record != kApplicationRecord || !ApplyDataset(*this, d)) {
            OtherDatasets.push_back(d);
            continue;
          }
          WideString unused;
          if (FieldText(*this, d.DataSetNumber, unused) || d.DataSetNumber == kKeywords ||
              d.DataSetNumber == kSupplementalCategory)
            FieldDatasets.items.push_back(d);
        }
        break;
      case kCopyrightFlagResource:
        CopyrightFlag = !r.SegmentText.empty() && r.SegmentText[0] == 1;
        break;
      default:
        ImageURL = r.SegmentText;
        break;
    }
  }
}

void TFileInfo::ClearRecord() {
  std::vector<TBIMSegment> before = std::move(ResourcesBefore), after = std::move(ResourcesAfter);
  Clear();
  ResourcesBefore = std::move(before);
  ResourcesAfter = std::move(after);
}

bool TFileInfo::HasPreviews() const {
  const auto preview = [](const TBIMSegment& r) { return IsPreviewResource(r.Id()); };
  return std::any_of(ResourcesBefore.begin(), ResourcesBefore.end(), preview) ||
         std::any_of(ResourcesAfter.begin(), ResourcesAfter.end(), preview);
}

void TFileInfo::DropPreviews() {
  const auto preview = [](const TBIMSegment& r) { return IsPreviewResource(r.Id()); };
  std::erase_if(ResourcesBefore, preview);
  std::erase_if(ResourcesAfter, preview);
}

TBIMSegment TFileInfo::IPTCResource() const {
  TBIMSegment iptc;
  iptc.SetId(kIPTCResource);
  iptc.IDString = u"Caption";
  // Every value is written whole, whether a script or the XMP record gave it: only the 16-bit
  // length of a dataset bounds it (see kMaxDatasetText). A value the file held goes back as the
  // dataset that held it, with its bytes.
  ReadDatasetIndex read(FieldDatasets.items);
  auto add = [&](uint8_t number, const WideString& text) {
    if (text.empty()) return;
    if (const TSegmentData* held = read.Take(number, text)) {
      iptc.AddSegment() = *held;
      return;
    }
    TSegmentData& d = iptc.AddSegment();
    d.DataSetNumber = number;
    d.Text = text;
  };
  // The envelope (and any record before the application record) comes first.
  for (const TSegmentData& d : OtherDatasets)
    if (d.Record < kApplicationRecord) iptc.AddSegment() = d;
  // The record version as the file had it, else version 2.
  const auto version = std::find_if(OtherDatasets.begin(), OtherDatasets.end(), [](const TSegmentData& d) {
    return d.Record == kApplicationRecord && d.DataSetNumber == kRecordVersion;
  });
  if (version != OtherDatasets.end()) {
    TSegmentData& d = iptc.AddSegment();
    d = *version;
    d.Bytewise = true;
  } else {
    add(kRecordVersion, WideString(u"\x00\x02", 2));
  }
  // A field comes back as the datasets it was read from (every occurrence, in their order, where
  // the file held it more than once) while it still holds what the reader took from them; a field
  // that is empty or 0 writes nothing.
  TFileInfo asRead;
  for (const TSegmentData& d : FieldDatasets.items)
    if (d.DataSetNumber != kKeywords && d.DataSetNumber != kSupplementalCategory) ApplyDataset(asRead, d);
  const auto addField = [&](uint8_t number) {
    WideString text, readText;
    FieldText(*this, number, text);
    if (!text.empty() && FieldText(asRead, number, readText) && readText == text) {
      bool held = false;
      for (const TSegmentData& d : FieldDatasets.items)
        if (d.DataSetNumber == number) {
          iptc.AddSegment() = d;
          held = true;
        }
      if (held) return;
    }
    add(number, text);
  };
  for (const TextDataset& t : kTextDatasets) {
    if (!t.written) continue;
    if (t.number == 230)
      for (size_t k = 0; k < CustomFields.size(); ++k) addField(uint8_t(kFirstCustomField + k));
    addField(t.number);
  }
  for (const DateDataset& t : kDateDatasets) addField(t.number);
  for (const WideString& k : Keywords) add(kKeywords, k);
  for (const WideString& c : SupplementalCategories) add(kSupplementalCategory, c);
  addField(kUrgency);
  for (auto d = OtherDatasets.begin(); d != OtherDatasets.end(); ++d)
    if (d->Record >= kApplicationRecord && d != version) iptc.AddSegment() = *d;

  // One byte a character while every text reads back so (the texts read that way included), else
  // UTF-8 throughout, with 1:90 saying so.
  const auto needsUTF8 = [](const TSegmentData& d) { return !d.Bytewise && !d.ReadOneByte && !FitsOneByte(d.Text); };
  if (CodedCharacterSet == kUTF8CharacterSet || std::any_of(iptc.Items().begin(), iptc.Items().end(), needsUTF8))
    iptc.CodedCharacterSet = kUTF8CharacterSet;
  else
    iptc.CodedCharacterSet = CodedCharacterSet;
  return iptc;
}

TApp14Segment TFileInfo::WriteToApp14() const { return BuildResources(true, {}, 1); }

TApp14Segment TFileInfo::PhotoshopResources(std::span<const uint16_t> writtenApart, uint32_t iptcAlignment) const {
  return BuildResources(HasFileInfo, writtenApart, iptcAlignment);
}

TApp14Segment TFileInfo::BuildResources(bool withFields, std::span<const uint16_t> writtenApart,
                                        uint32_t iptcAlignment) const {
  TBIMSegment iptc;
  std::vector<uint8_t> iptcData;
  if (withFields) {
    iptc = IPTCResource();
    if (iptcAlignment > 1) iptc.TrailingZeros = (iptcAlignment - iptc.DataSize() % iptcAlignment) % iptcAlignment;
    iptcData = iptc.DataBytes();
  }
  TApp14Segment app14;
  app14.IDString = u"Photoshop 3.0";
  // Carried resources stand where they stood: before the record's, or after them.
  const auto carry = [&](const std::vector<TBIMSegment>& resources) {
    for (const TBIMSegment& r : resources) {
      const uint16_t id = r.Id();
      if (std::find(writtenApart.begin(), writtenApart.end(), id) != writtenApart.end()) continue;
      // A digest that no longer matches would make readers distrust the XMP: it is made again
      // for the IPTC data written, and goes with it.
      if (id == kIPTCDigestResource && !withFields) continue;
      TBIMSegment& copy = app14.AddBIMSegment();
      copy = r;
      if (id == kIPTCDigestResource) {
        const auto digest = MD5(iptcData);
        copy.Data.assign(digest.begin(), digest.end());
      }
    }
  };
  carry(ResourcesBefore);
  if (withFields) {
    app14.AddBIMSegment() = std::move(iptc);
    if (!ImageURL.empty()) {
      TBIMSegment& url = app14.AddBIMSegment();
      url.SetId(kURLResource);
      url.IDString = u"Image URL";
      url.SegmentText = ImageURL;
    }
    if (CopyrightFlag) {
      TBIMSegment& flag = app14.AddBIMSegment();
      flag.SetId(kCopyrightFlagResource);
      flag.IDString = u"Copyright Flag";
      flag.SegmentText = WideString(1, char16_t(1));
    }
  }
  carry(ResourcesAfter);
  return app14;
}

}  // namespace vl
