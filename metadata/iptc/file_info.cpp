#include "metadata/iptc/file_info.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "metadata/value_conversions.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Text fields and their datasets, in the order they are written. `first` keeps the first
// occurrence on reading; the others take the last. Unwritten ones are read only.
struct TextDataset {
  uint8_t number;
  WideString TFileInfo::*field;
  bool first;
  bool written = true;
};

const TextDataset kTextDatasets[] = {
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
constexpr uint8_t kFirstCustomField = 200;

// Dates, and times with their zones, in the order they are written.
struct DateDataset {
  uint8_t number;
  TDateTime TFileInfo::*field;
  int16_t TFileInfo::*zone = nullptr;  // times only
};
const DateDataset kDateDatasets[] = {
    {55, &TFileInfo::DateCreated},
    {30, &TFileInfo::DateReleased},
    {60, &TFileInfo::TimeCreated, &TFileInfo::TimeCreatedZone},
    {35, &TFileInfo::TimeReleased, &TFileInfo::TimeReleasedZone},
    {47, &TFileInfo::ReferenceDate},
};

constexpr uint8_t kKeywords = 25;
constexpr uint8_t kSupplementalCategory = 20;
constexpr uint8_t kUrgency = 10;

void ApplyDataset(TFileInfo& info, const TSegmentData& d) {
  const uint8_t n = d.DataSetNumber;
  for (const TextDataset& t : kTextDatasets)
    if (t.number == n) {
      WideString& field = info.*(t.field);
      if (!t.first || field.empty()) field = d.Text;
      return;
    }
  if (n >= kFirstCustomField && n < kFirstCustomField + 20) {
    info.CustomFields[n - kFirstCustomField] = d.Text;
    return;
  }
  for (const DateDataset& t : kDateDatasets)
    if (t.number == n) {
      if (t.zone) {
        info.*(t.field) = IPTCTimeToTime(d.Text);
        info.*(t.zone) = IPTCTimeZone(d.Text);
      } else {
        info.*(t.field) = IPTCTextToDate(d.Text);
      }
      return;
    }
  if (n == kKeywords) {
    info.Keywords.Add(d.Text);
  } else if (n == kSupplementalCategory) {
    info.SupplementalCategories.Add(d.Text);
  } else if (n == kUrgency) {
    int64_t v;
    info.Urgency = TryStrToInt64(d.Text, v) ? uint8_t(v) : 0;
  }
}

bool ValidDay(TDateTime value) { return std::isfinite(value) && value >= -693593.0 && value < 2958466.0; }

}  // namespace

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
  for (int i = 0; i < app14.BIMCount(); ++i) {
    const TBIMSegment& r = app14.GetBIMSegment(i);
    if (r.SegmentType.Byte1 != 0x04) continue;
    switch (r.SegmentType.Byte2) {
      case 0x04:
        if (r.SegmentCount() == 0) return;
        for (const TSegmentData& d : r.Items()) ApplyDataset(*this, d);
        break;
      case 0x0A:
        CopyrightFlag = !r.SegmentText.empty() && r.SegmentText[0] == 1;
        break;
      case 0x0B:
        ImageURL = r.SegmentText;
        break;
      default:
        break;
    }
  }
}

TApp14Segment TFileInfo::WriteToApp14() const {
  TApp14Segment app14;
  app14.IDString = u"Photoshop 3.0";
  TBIMSegment& iptc = app14.AddBIMSegment();
  iptc.SegmentType = {0x04, 0x04};
  iptc.IDString = u"Caption";
  auto add = [&](uint8_t number, const WideString& text) {
    if (text.empty()) return;
    TSegmentData& d = iptc.AddSegment();
    d.DataSetNumber = number;
    d.Text = text;
  };
  add(0, WideString(u"\x00\x02", 2));  // record version 2
  for (const TextDataset& t : kTextDatasets) {
    if (!t.written) continue;
    if (t.number == 230)
      for (size_t k = 0; k < CustomFields.size(); ++k) add(uint8_t(kFirstCustomField + k), CustomFields[k]);
    add(t.number, this->*(t.field));
  }
  for (const DateDataset& t : kDateDatasets) {
    const TDateTime v = this->*(t.field);
    if (v != 0) add(t.number, t.zone ? IPTCTimeText(v, this->*(t.zone)) : IPTCDateText(v));
  }
  for (const WideString& k : Keywords) add(kKeywords, k);
  for (const WideString& c : SupplementalCategories) add(kSupplementalCategory, c);
  if (Urgency != 0) add(kUrgency, IntToStr(Urgency));
  const auto beyondLatin1 = [](const TSegmentData& d) {
    return std::any_of(d.Text.begin(), d.Text.end(), [](char16_t c) { return c > 0xFF; });
  };
  if (std::any_of(iptc.Items().begin(), iptc.Items().end(), beyondLatin1)) iptc.CodedCharacterSet = kUTF8CharacterSet;

  if (!ImageURL.empty()) {
    TBIMSegment& url = app14.AddBIMSegment();
    url.SegmentType = {0x04, 0x0B};
    url.IDString = u"Image URL";
    url.SegmentText = ImageURL;
  }
  if (CopyrightFlag) {
    TBIMSegment& flag = app14.AddBIMSegment();
    flag.SegmentType = {0x04, 0x0A};
    flag.IDString = u"Copyright Flag";
    flag.SegmentText = WideString(1, char16_t(1));
  }
  return app14;
}

}  // namespace vl
