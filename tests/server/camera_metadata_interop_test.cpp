// Photographs straight from eleven makers' cameras (tests/data/cameras, each with its maker note),
// read into Manage, given a caption and written back, by WriteFile and by OverwriteMetaData in
// place: exiftool lists every tag with the same value afterwards, maker-note tags included, but
// for the tags the write must change (each named below with why).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropCameraFiles = vltest::ManageFixture;

const char* const kCameras[] = {"Canon1DmkIII", "Casio",  "GoPro",     "Kodak", "Minolta", "NikonD2Hs",
                                "Olympus",      "Pentax", "Panasonic", "Sanyo", "Sigma"};

// What a write may change, and why.
struct Change {
  const char* prefix;  // of the line "[Group] Tag"
  const char* why;
};

// Both roads.
const Change kEveryWrite[] = {
    {"[File]", "describes the file, not its metadata (size, dates, the digest of the new IPTC block)"},
    {"[System]", "the file system's"},
    {"[ExifTool]", "exiftool's own, its warnings among them (checked apart)"},
    {"[IPTC]", "added by the caption"},
    {"[Photoshop]", "the resources that carry the new IPTC block"},
    {"[XMP", "added by the caption"},
    // Counted from the start of the file: they move with the EXIF segment, and are checked apart.
    {"[PreviewIFD] PreviewImageStart", "exiftool counts it from the start of the file"},
    {"[Pentax] PreviewImageStart", "exiftool counts it from the start of the file"},
    {"[Minolta] PreviewImageStart", "exiftool counts it from the start of the file"},
    {"[IFD1] ThumbnailOffset", "exiftool counts it from the start of the file"},
    // Canon counts this offset from the start of the file, not from the TIFF header like the
    // rest of its note: any segment put before the EXIF segment (the new IPTC one, a JFIF
    // header) moves the data away from it. exiftool then reports it invalid.
    {"[Composite] OriginalDecisionData", "Canon counts its offset from the start of the file"},
};

// WriteFile alone: the image is coded anew.
const Change kNewCoding[] = {
    {"[JFIF]", "the encoder writes its own header, with the object's resolution"},
    {"[IFD1]", "a thumbnail is made only with KeepExifThumbnail; the old one shows the old pixels"},
    {"[Composite] ThumbnailImage", "no thumbnail"},
};

bool MustChange(const std::string& line, bool newCoding) {
  const auto matches = [&](const Change& c) { return line.rfind(c.prefix, 0) == 0; };
  return std::any_of(std::begin(kEveryWrite), std::end(kEveryWrite), matches) ||
         (newCoding && std::any_of(std::begin(kNewCoding), std::end(kNewCoding), matches));
}

// The output lines of an exiftool command for each of the files, which it reads in one run.
std::map<std::string, std::vector<std::string>> PerFile(const std::string& command,
                                                        const std::vector<std::string>& paths) {
  std::string args;
  for (const std::string& p : paths) args += " " + vltest::Quote(p);
  const auto r = vltest::Run(command + args, false);
  std::map<std::string, std::vector<std::string>> out;
  std::vector<std::string>* lines = nullptr;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("======== ", 0) == 0)
      lines = &out[line.substr(9)];
    else if (lines && !line.empty() && line.find(" image files read") == std::string::npos)
      lines->push_back(line);
  }
  EXPECT_EQ(out.size(), paths.size()) << r.output;
  return out;
}

// exiftool's listing of every tag, "[Group] Tag : value" a line; binary values as exiftool
// summarises them (their bytes are compared apart).
std::map<std::string, std::vector<std::string>> Listings(const std::vector<std::string>& paths) {
  auto all = PerFile("exiftool -a -G1 -s -u -n", paths);
  for (auto& [path, lines] : all) {
    std::vector<std::string> tags;
    for (const std::string& line : lines) {
      const size_t colon = line.find(" : "), close = line.find(']');
      if (line[0] != '[' || colon == std::string::npos || close == std::string::npos) continue;
      // "[Group]   Tag   : value" without the padding.
      std::string tag = line.substr(close + 1, colon - close - 1);
      tag.erase(0, tag.find_first_not_of(' '));
      tag.erase(tag.find_last_not_of(' ') + 1);
      tags.push_back(line.substr(0, close + 1) + " " + tag + " : " + line.substr(colon + 3));
    }
    lines = std::move(tags);
  }
  return all;
}

// The validation warnings exiftool reports, but for those the listed changes explain. Values at
// odd offsets count: TIFF asks for word boundaries, and our layout keeps them.
std::map<std::string, std::set<std::string>> Warnings(const std::vector<std::string>& paths) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& [path, lines] : PerFile("exiftool -validate -warning -a -s3", paths))
    for (const std::string& line : lines)
      if (line != "OK" && line.find("Warning") == std::string::npos &&
          line.find("original decision data") == std::string::npos)
        out[path].insert(line);
  return out;
}

std::vector<std::string> Kept(const std::vector<std::string>& lines, bool newCoding) {
  std::vector<std::string> kept;
  for (const std::string& l : lines)
    if (!MustChange(l, newCoding)) kept.push_back(l);
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The bytes of the binary tags among the lines, as exiftool extracts them.
std::string BinaryValues(const std::string& path, const std::vector<std::string>& lines) {
  std::string args;
  for (const std::string& l : lines)
    if (l.find(" : (Binary data ") != std::string::npos) args += " -" + vltest::Quote(l.substr(1, l.find(' ') - 2) + ":" + l.substr(l.find(' ') + 1, l.find(" : ") - l.find(' ') - 1));
  if (args.empty()) return {};
  return vltest::Run("exiftool -b -m -a" + args + " " + vltest::Quote(path), false).output;
}

std::string Tag(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines)
    if (l.rfind(name + " : ", 0) == 0) return l.substr(name.size() + 3);
  return {};
}

// Where the TIFF header of the EXIF segment stands in the file.
int64_t TiffHeaderAt(const std::vector<uint8_t>& jpeg) {
  size_t p = 2;
  while (p + 10 <= jpeg.size() && jpeg[p] == 0xFF) {
    const size_t length = size_t(jpeg[p + 2] << 8 | jpeg[p + 3]);
    if (jpeg[p + 1] == 0xE1 && std::equal(jpeg.begin() + ptrdiff_t(p + 4), jpeg.begin() + ptrdiff_t(p + 8), "Exif"))
      return int64_t(p + 10);
    p += 2 + length;
  }
  return -1;
}

struct Read {
  std::map<std::string, std::vector<std::string>> listings;
  std::map<std::string, std::set<std::string>> warnings;
};

void ExpectSameMetadata(const Read& read, const std::string& before, const std::string& after, bool newCoding) {
  SCOPED_TRACE(after);
  const std::vector<std::string>&old = read.listings.at(before), &now = read.listings.at(after);
  const std::vector<std::string> keptOld = Kept(old, newCoding), keptNow = Kept(now, newCoding);
  std::vector<std::string> lost, added;
  std::set_difference(keptOld.begin(), keptOld.end(), keptNow.begin(), keptNow.end(), std::back_inserter(lost));
  std::set_difference(keptNow.begin(), keptNow.end(), keptOld.begin(), keptOld.end(), std::back_inserter(added));
  EXPECT_TRUE(lost.empty() && added.empty()) << "lost:\n" << [&] {
    std::string s;
    for (const auto& l : lost) s += "  " + l + "\n";
    s += "added:\n";
    for (const auto& l : added) s += "  " + l + "\n";
    return s;
  }();
  EXPECT_GT(keptOld.size(), 40u);
  EXPECT_EQ(BinaryValues(after, keptOld), BinaryValues(before, keptOld));
  EXPECT_EQ(Tag(now, "[IPTC] Caption-Abstract"), "Hello");

  // The offsets exiftool counts from the start of the file moved with the EXIF segment alone:
  // the maker note points at the same bytes.
  const int64_t shift =
      TiffHeaderAt(vltest::ReadBytes(after)) - TiffHeaderAt(vltest::ReadBytes(before));
  for (const char* name : {"[PreviewIFD] PreviewImageStart", "[Pentax] PreviewImageStart", "[Minolta] PreviewImageStart"}) {
    const std::string was = Tag(old, name);
    if (!was.empty()) {
      EXPECT_EQ(std::stoll(Tag(now, name)), std::stoll(was) + shift) << name;
    }
  }
  // Nothing exiftool finds wrong that was right before.
  std::set<std::string> newWarnings;
  const auto warningsOf = [&](const std::string& path) {
    const auto it = read.warnings.find(path);
    return it == read.warnings.end() ? std::set<std::string>() : it->second;
  };
  const std::set<std::string> oldWarnings = warningsOf(before), nowWarnings = warningsOf(after);
  std::set_difference(nowWarnings.begin(), nowWarnings.end(), oldWarnings.begin(), oldWarnings.end(),
                      std::inserter(newWarnings, newWarnings.end()));
  EXPECT_TRUE(newWarnings.empty()) << *newWarnings.begin();
}

TEST_F(InteropCameraFiles, ACaptionWrittenBackLosesNothingTheFileHeld) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  for (const char* camera : kCameras) {
    const std::string source = vltest::DataPath(std::string("cameras/") + camera + ".jpg");
    const std::string written = dir.file(std::string(camera) + "-written.jpg");
    const std::string rewritten = dir.file(std::string(camera) + "-rewritten.jpg");

    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK) << camera;
    put(u"FFO_Caption", Variant::String(u"Hello"));
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(written))}).hr, com::S_OK) << camera;

    // In place, with the thumbnail the file has.
    vltest::WriteBytes(rewritten, vltest::ReadBytes(source));
    put(u"KeepExifThumbnail", Variant::Bool(true));
    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(rewritten))}).hr, com::S_OK) << camera;
    put(u"FFO_Caption", Variant::String(u"Hello"));
    ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(rewritten))}).hr, com::S_OK) << camera;
    put(u"KeepExifThumbnail", Variant::Bool(false));

    const std::vector<std::string> files = {source, written, rewritten};
    const Read read{Listings(files), Warnings(files)};
    ExpectSameMetadata(read, source, written, true);
    ExpectSameMetadata(read, source, rewritten, false);
  }
}

}  // namespace
}  // namespace vl::server
