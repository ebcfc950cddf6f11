// The EXIF record's lines: access by index and name, setting a tag with its value checked against
// the tag table, deleting, the pre-write check, and the user-comment and XP text codings.
#include <string_view>
#include <vector>

#include "metadata/exif.h"
#include "metadata/exif_messages.h"
#include "metadata/exif_values.h"
#include "metadata/value_conversions.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr std::u16string_view kExifVersion = u"ExifVersion";
constexpr std::u16string_view kExifVersionValue = u"30,32,32,30";
constexpr std::u16string_view kGPSVersionID = u"GPSVersionID";
constexpr std::u16string_view kGPSVersionValue = u"2,2,0,0";
constexpr std::u16string_view kUserComment = u"UserComment";
// The character-code prefixes of a user comment, as the reader writes them.
constexpr std::u16string_view kAsciiPrefix = u"41,53,43,49,49,00,00,00,";
constexpr std::u16string_view kUnicodePrefix = u"55,4E,49,43,4F,44,45,00,";
constexpr const char16_t* kXPTags[] = {u"XPTitle", u"XPComments", u"XPAuthor", u"XPKeywords", u"XPSubject"};

// Gives the part before the first '=', or the whole line when it has none: "Make=X" and "Make"
// both give "Make".
WideString NameOf(const WideString& line) {
  const size_t eq = line.find(u'=');
  return eq == WideString::npos ? line : line.substr(0, eq);
}

// Splits at the first '=', so "A=b=c" gives "b=c"; a line without '=' has an empty value.
WideString ValueOfLine(const WideString& line) {
  const size_t eq = line.find(u'=');
  return eq == WideString::npos ? WideString() : line.substr(eq + 1);
}

// The name is matched without regard to case, against the five tags that ReadXPInfo and
// WriteXPInfo accept and whose item count SetValue leaves free.
bool IsXPTag(const WideString& name) {
  for (const char16_t* t : kXPTags)
    if (SameText(t, name)) return true;
  return false;
}

// Returns the first table row, in table order, whose name matches without regard to case.
const TExifLookupRecord* RowIgnoringCase(const WideString& name) {
  for (const auto& row : ExifLookupTable())
    if (SameText(row.TagName, name)) return &row;
  return nullptr;
}

// Splits at commas, blanks and line breaks; a part in single or double quotes stays one item
// (quotes included); empty items are dropped.
std::vector<WideString> SplitForSet(const WideString& value) {
  // Traced on `1, "a b",2`, this gives the items 1, "a b" (quotes kept) and 2. A quote that is
  // never closed keeps the rest of the value as one item.
  std::vector<WideString> items;
  WideString current;
  char16_t quote = 0;
  for (char16_t c : value) {
    if (quote) {
      current.push_back(c);
      if (c == quote) quote = 0;
    } else if (c == u',' || c == u' ' || c == u'\r' || c == u'\n') {
      if (!current.empty()) items.push_back(std::move(current));
      current.clear();
    } else {
      if (c == u'"' || c == u'\'') quote = c;
      current.push_back(c);
    }
  }
  if (!current.empty()) items.push_back(std::move(current));
  return items;
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// ASCII text of a fixed count: the terminating zero takes one byte of the count, so the text
// keeps count - 1 bytes of UTF-8, cut between characters and padded with blanks.
WideString FitAscii(const WideString& text, int count) {
  // Callers pass only a nonzero count. Each blank added at the end is one UTF-8 byte, so the
  // result is always exactly count - 1 bytes. For count 5 and "héllo", the limit is 4 bytes: h
  // takes 1, é 2 and l 1, so "hél" is kept and no blanks are added.
  const size_t limit = size_t(count - 1);
  WideString out;
  size_t bytes = 0;
  for (size_t i = 0; i < text.size();) {
    // A surrogate pair is measured and copied as one character, so it is never cut in half; a lone
    // surrogate is taken alone.
    const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    const size_t units = pair ? 2 : 1;
    const size_t need = WideToUtf8(std::u16string_view(text).substr(i, units)).size();
    // Stops at the first character that would overflow, even when a later one would still fit.
    if (bytes + need > limit) break;
    out.append(text, i, units);
    bytes += need;
    i += units;
  }
  out.append(limit - bytes, u' ');
  return out;
}

// One rational item of SetValue; false when refused.
bool ConvertRational(const WideString& item, bool isSigned, WideString& out) {
  std::vector<std::u16string_view> parts;
  const std::u16string_view s(item);
  // Empty parts are dropped, so "3//4" is read as 3/4 and "/5" as the decimal 5.
  for (size_t start = 0; start <= s.size();) {
    size_t end = s.find(u'/', start);
    if (end == std::u16string_view::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  // A single part is a decimal; RealToRationalText turns it into a fraction.
  if (parts.size() == 1) {
    double x;
    if (!TryStrToFloat(parts[0], x) || (!isSigned && x < 0)) return false;
    out = RealToRationalText(x);  // raises for values no rational holds: refused by the caller
    return true;
  }
  // At most ten characters a side keeps the parse within int64. Only the low 32 bits are kept.
  if (parts.size() != 2 || parts[0].size() > 10 || parts[1].size() > 10) return false;
  int64_t n64, d64;
  if (!TryStrToInt64(parts[0], n64) || !TryStrToInt64(parts[1], d64)) return false;
  const int32_t n = int32_t(uint32_t(uint64_t(n64)));
  const uint32_t d = uint32_t(uint64_t(d64));
  if (isSigned) {
    if (d == 0) return false;
    out = IntToStr(n) + u"/" + IntToStr(d);
  } else {
    // An unsigned item needs both halves at most 2^31 - 1 and a denominator of at least 1:
    // "4294967295/1" becomes n = -1 and is refused.
    if (n < 0 || int32_t(d) < 1) return false;
    out = IntToStr(n) + u"/" + IntToStr(int32_t(d));
  }
  return true;
}

// Converts the items of a value for the row; false when any item is refused.
bool ConvertItems(const TExifLookupRecord& row, const std::vector<WideString>& items, WideString& out) {
  // Items are converted in order and joined with commas; a single refused item discards the whole
  // value.
  for (size_t i = 0; i < items.size(); ++i) {
    const WideString& item = items[i];
    WideString text;
    int32_t n32;
    int64_t n64;
    switch (row.DataType) {
      case ifdByte:
        // Only the low 8 bits are kept, so "300" becomes 44; SHORT and SSHORT keep the low 16 and
        // LONG the low 32 bits in the same way.
        if (!TryStrToInt(item, n32)) return false;
        text = IntToStr(uint8_t(n32));
        break;
      case ifdShort:
        if (!TryStrToInt(item, n32)) return false;
        text = IntToStr(uint16_t(n32));
        break;
      case ifdSShort:
        if (!TryStrToInt(item, n32)) return false;
        text = IntToStr(int16_t(n32));
        break;
      case ifdLong:
        if (!TryStrToInt64(item, n64)) return false;
        text = IntToStr(uint32_t(uint64_t(n64)));
        break;
      case ifdRational:
      case ifdSRational:
        if (!ConvertRational(item, row.DataType == ifdSRational, text)) return false;
        break;
      case ifdUndefined:
        // Each item must be exactly two hex digits; it is stored in lower case.
        if (item.size() != 2 || !IsHexDigit(item[0]) || !IsHexDigit(item[1])) return false;
        text = LowerCase(item);
        break;
      // SetValue converts ASCII rows itself, so they do not reach this switch.
      case ifdASCII:
        return false;  // not itemised
    }
    if (i) out += u',';
    out += text;
  }
  return true;
}

}  // namespace

WideString TExif::NameAt(int index) const {
  if (index < 0 || index >= Count()) throw EIndexError(msg::kExifIndexOutOfRange);
  return NameOf(FExifData.GetItem(index));
}

WideString TExif::ValueAt(int index) const {
  if (index < 0 || index >= Count()) throw EIndexError(msg::kExifIndexOutOfRange);
  return ValueOfLine(FExifData.GetItem(index));
}

WideString TExif::ValueOf(const WideString& name) const {
  return name.empty() ? WideString() : FExifData.GetValues(name);
}

// Without this guard, clearing the list first would wipe the source before it is copied. The
// thumbnail is not copied.
void TExif::Assign(const TExif& source) {
  if (&source == this) return;
  FExifData.Clear();
  ConvertUTF8 = source.ConvertUTF8;
  for (int i = 0; i < source.Count(); ++i) FExifData.Add(source.FExifData.GetItem(i));
  FRawEntries = source.FRawEntries;
  FMakerNoteData = source.FMakerNoteData;
  BigEndian = source.BigEndian;
}

// Deleting from the end keeps the indices still to be visited valid.
void TExif::RemoveAll(const WideString& name) {
  for (int i = FExifData.Count() - 1; i >= 0; --i)
    if (SameText(NameOf(FExifData.GetItem(i)), name)) FExifData.Delete(i);
}

// The first line of that name keeps its place with the new value; later lines of that name are
// removed.
void TExif::ReplaceValue(const WideString& name, const WideString& value) {
  const int first = FExifData.IndexOfName(name);
  if (first < 0) {
    FExifData.Add(name + u"=" + value);
    return;
  }
  FExifData.SetItem(first, name + u"=" + value);
  for (int i = FExifData.Count() - 1; i > first; --i)
    if (SameText(NameOf(FExifData.GetItem(i)), name)) FExifData.Delete(i);
}

bool TExif::SetValue(const WideString& attribute, const WideString& value) {
  if (attribute.empty()) return false;
  const TExifLookupRecord* row = RowIgnoringCase(attribute);
  if (!row) return false;

  const std::vector<WideString> items = SplitForSet(value);
  if (items.empty()) return false;
  // Rows with count 0, the XP tags and SHORT, ASCII and UNDEFINED rows accept any number of items.
  // The other rows need exactly Count items: a RATIONAL row of count 3 given "1/2 3/4" is refused.
  const bool anyCount = row->Count == 0 || IsXPTag(row->TagName) || row->DataType == ifdShort ||
                        row->DataType == ifdASCII || row->DataType == ifdUndefined;
  if (!anyCount && items.size() != row->Count) return false;

  WideString converted;
  // A failed or raising conversion returns false before the record is touched, so a refused value
  // leaves every line as it was.
  try {
    // ASCII takes the whole value rather than the items, so its blanks and commas stay.
    if (row->DataType == ifdASCII)
      converted = row->Count ? FitAscii(value, row->Count) : value;
    else if (!ConvertItems(*row, items, converted))
      return false;
  } catch (const Exception&) {
    return false;
  }

  const WideString name = row->TagName;
  // Lines are removed by the table's spelling of the name, which catches lines in any case.
  RemoveAll(name);
  FExifData.Add(name + u"=" + converted);
  // A record without versions gets those of the tags it can hold; versions it has stay, as a
  // file of a later version holds tags that an older one does not know.
  if (ValueOf(WideString(kExifVersion)).empty()) ReplaceValue(WideString(kExifVersion), WideString(kExifVersionValue));
  // The GPS version is added only when some line, possibly the one just set, names a row of the
  // GPS table.
  if (!ValueOf(WideString(kGPSVersionID)).empty()) return true;
  for (int i = 0; i < FExifData.Count(); ++i) {
    const TExifLookupRecord* r = RowIgnoringCase(NameOf(FExifData.GetItem(i)));
    if (r && r->TagType == ttGPS && *r->TagName) {
      ReplaceValue(WideString(kGPSVersionID), WideString(kGPSVersionValue));
      break;
    }
  }
  return true;
}

// Returns true only when a line of that name has a non-empty value; names whose lines are all
// empty are left as they are. When the last line goes, Clear resets the whole record.
bool TExif::DeleteValue(const WideString& attribute) {
  if (attribute.empty()) return false;
  bool hasValue = false;
  for (int i = 0; i < FExifData.Count() && !hasValue; ++i) {
    const WideString& line = FExifData.GetItem(i);
    hasValue = SameText(NameOf(line), attribute) && !ValueOfLine(line).empty();
  }
  if (hasValue) RemoveAll(attribute);
  if (hasValue && FExifData.Count() == 0) Clear();
  return hasValue;
}

void TExif::VerifyExifData() {
  // Works backwards so that deleting a line does not skip the next one. Lines not in the table,
  // and ASCII and UNDEFINED values, are kept; other lines go when EncodeValue refuses their value.
  for (int i = FExifData.Count() - 1; i >= 0; --i) {
    const WideString& line = FExifData.GetItem(i);
    const TExifLookupRecord* row = RowIgnoringCase(NameOf(line));
    if (!row || !*row->TagName || row->DataType == ifdASCII || row->DataType == ifdUndefined) continue;
    if (!exif::EncodeValue(*row, ValueOfLine(line))) FExifData.Delete(i);
  }
}

WideString TExif::ReadUserComment() const {
  const WideString value = ValueOf(WideString(kUserComment));
  // Each prefix is eight items of "hh," and so 24 characters; at least one item must follow the
  // prefix.
  if (value.size() <= 24) return {};
  // Values set here hold lower-case digits, values read from files upper-case ones.
  const WideString prefix = UpperCase(std::u16string_view(value).substr(0, 24));
  const bool unicode = prefix == kUnicodePrefix;
  if (!unicode && prefix != kAsciiPrefix) return {};
  const auto bytes = exif::SplitItems(std::u16string_view(value).substr(24));
  WideString out;
  if (!unicode) {
    for (auto b : bytes) out.push_back(char16_t(exif::HexItemToByte(b)));
    return out;
  }
  // Unicode text is read in pairs, low byte first; an odd last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(char16_t(exif::HexItemToByte(bytes[i]) | (exif::HexItemToByte(bytes[i + 1]) << 8)));
  return out;
}

void TExif::WriteUserComment(const WideString& inputString) {
  bool unicode = false;
  // Unicode coding is chosen only when some character is above 0xFF; otherwise each character is
  // one byte, so "Aé" becomes the ASCII prefix followed by "41,E9,".
  for (char16_t c : inputString) unicode = unicode || c > 0xFF;
  WideString text(unicode ? kUnicodePrefix : kAsciiPrefix);
  for (char16_t c : inputString) {
    text += IntToHex(c & 0xFF, 2) + u",";
    if (unicode) text += IntToHex(c >> 8, 2) + u",";
  }
  // The trailing comma leaves an empty last item, which SplitForSet drops.
  SetValue(WideString(kUserComment), text);
}

WideString TExif::ReadXPInfo(const WideString& tagName) const {
  if (!IsXPTag(tagName)) return {};
  const WideString value = ValueOf(tagName);
  if (value.empty()) return {};
  const auto items = exif::SplitItems(value);
  WideString out;
  // Pairs of items are read as low byte, then high byte, each masked to 8 bits; an unpaired last
  // item is dropped.
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    int64_t lo = 0, hi = 0;
    exif::ItemToInt(items[i], lo, false);
    exif::ItemToInt(items[i + 1], hi, false);
    out.push_back(char16_t((lo & 0xFF) | ((hi & 0xFF) << 8)));
  }
  return out;
}

void TExif::WriteXPInfo(const WideString& tagName, const WideString& value) {
  if (!IsXPTag(tagName)) return;
  WideString text;
  // Each character becomes two decimal items, low byte first, so 'A' becomes "65,0,".
  for (char16_t c : value) text += IntToStr(c & 0xFF) + u"," + IntToStr(c >> 8) + u",";
  SetValue(tagName, text);
}

}  // namespace vl
