// Record 2's datasets as IIM 4.2 defines them and exiftool reads them, for the tests that check
// which datasets a record recodes: their numbers, exiftool's names ("" where it names none) and
// their kinds. Binary are the record version (2:0), the rasterized caption (2:125) and the object
// preview (2:200 to 2:202); every other one is text, and so are the numbers past them that other
// software writes texts under.
#pragma once

#include <string>

namespace iimtest {

struct RecordTwoKind {
  int number;
  const char* tag;
  bool text;
};

inline constexpr RecordTwoKind kRecordTwoKinds[] = {
    {0, "ApplicationRecordVersion", false},     {3, "ObjectTypeReference", true},
    {4, "ObjectAttributeReference", true},      {5, "ObjectName", true},
    {7, "EditStatus", true},                    {8, "EditorialUpdate", true},
    {10, "Urgency", true},                      {12, "SubjectReference", true},
    {15, "Category", true},                     {20, "SupplementalCategories", true},
    {22, "FixtureIdentifier", true},            {25, "Keywords", true},
    {26, "ContentLocationCode", true},          {27, "ContentLocationName", true},
    {30, "ReleaseDate", true},                  {35, "ReleaseTime", true},
    {37, "ExpirationDate", true},               {38, "ExpirationTime", true},
    {40, "SpecialInstructions", true},          {42, "ActionAdvised", true},
    {45, "ReferenceService", true},             {47, "ReferenceDate", true},
    {50, "ReferenceNumber", true},              {55, "DateCreated", true},
    {60, "TimeCreated", true},                  {62, "DigitalCreationDate", true},
    {63, "DigitalCreationTime", true},          {65, "OriginatingProgram", true},
    {70, "ProgramVersion", true},               {75, "ObjectCycle", true},
    {80, "By-line", true},                      {85, "By-lineTitle", true},
    {90, "City", true},                         {92, "Sub-location", true},
    {95, "Province-State", true},               {100, "Country-PrimaryLocationCode", true},
    {101, "Country-PrimaryLocationName", true}, {103, "OriginalTransmissionReference", true},
    {105, "Headline", true},                    {110, "Credit", true},
    {115, "Source", true},                      {116, "CopyrightNotice", true},
    {118, "Contact", true},                     {120, "Caption-Abstract", true},
    {121, "LocalCaption", true},                {122, "Writer-Editor", true},
    {125, "RasterizedCaption", false},          {130, "ImageType", true},
    {131, "ImageOrientation", true},            {135, "LanguageIdentifier", true},
    {150, "AudioType", true},                   {151, "AudioSamplingRate", true},
    {152, "AudioSamplingResolution", true},     {153, "AudioDuration", true},
    {154, "AudioOutcue", true},                 {184, "JobID", true},
    {185, "MasterDocumentID", true},            {186, "ShortDocumentID", true},
    {187, "UniqueDocumentID", true},            {188, "OwnerID", true},
    {189, "", true},                            {190, "", true},
    {191, "", true},                            {200, "ObjectPreviewFileFormat", false},
    {201, "ObjectPreviewFileVersion", false},   {202, "ObjectPreviewData", false},
    {221, "Prefs", true},                       {225, "ClassifyState", true},
    {228, "SimilarityIndex", true},             {230, "DocumentNotes", true},
    {231, "DocumentHistory", true},             {232, "ExifCameraInfo", true},
    {255, "CatalogSets", true},
};

// Numbers of record 2 that no one names: their bytes are data of unknown kind.
inline constexpr int kRecordTwoUnnamed[] = {160, 203, 240};

// Whether a number of record 2 is text by the table (false for the binary and unnamed ones).
inline bool RecordTwoText(int number) {
  for (const RecordTwoKind& k : kRecordTwoKinds)
    if (k.number == number) return k.text;
  return false;
}

// A value of the datasets the IPTC record reads as a number, a date or a time, which it writes
// back as it was; empty for the others.
inline std::string RecordTwoParsedValue(int number) {
  switch (number) {
    case 10: return "5";
    case 30: case 47: case 55: return "20240229";
    case 35: case 60: return "143000+0100";
    default: return "";
  }
}

// The datasets exiftool shows as dates and times in a form of its own (beside those of
// RecordTwoParsedValue).
inline bool RecordTwoToolDateOrTime(int number) { return number == 37 || number == 38 || number == 62 || number == 63; }

}  // namespace iimtest
