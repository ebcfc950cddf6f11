#include "platform/text/font_faces.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"
#include "platform/text/fontconfig_lock.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_messages.h"

namespace vl {

namespace {

// Which file and face a logical font draws with, and what the face lacks of the style asked for.
struct FaceChoice {
  std::string path;
  int index = 0;
  bool embolden = false;
  bool slant = false;
  uint64_t serial = 0;  // of an added file's addition; 0 for the system's fonts
};

bool Bold(int weight) { return weight >= 600; }

// The system font fontconfig offers for a family, weight and slant; with `sameFamily`, only one
// that carries the family's name (fontconfig otherwise answers with its nearest substitute).
std::optional<FaceChoice> SystemFace(std::u16string_view family, int weight, bool italic, bool sameFamily) {
  const TFontconfigLock fontconfig;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  const std::string name = WideToUtf8(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FaceChoice> choice;
  FcChar8* file = nullptr;
  FcBool scalable = FcFalse;
  bool named = !sameFamily;
  FcChar8* found = nullptr;
  for (int i = 0; !named && FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i)
    named = SameText(Utf8ToWide(reinterpret_cast<const char*>(found)), family);
  if (named && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
    int index = 0, matchedWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    choice = FaceChoice{reinterpret_cast<const char*>(file), index,
                        Bold(weight) && !Bold(FcWeightToOpenType(matchedWeight)), italic && slant == FC_SLANT_ROMAN};
  }
  FcPatternDestroy(match);
  return choice;
}

// The default family straight from the files of the fonts-dejavu-core package, which hold its
// four styles: this spares a process that draws only in the default face fontconfig's start-up,
// about 30 ms of reading its configuration. Nothing when the package's files are not there.
std::optional<FaceChoice> PackagedDefaultFace(std::u16string_view family, int weight, bool italic) {
  if (!SameText(family, kDefaultFontFamily)) return std::nullopt;
  const std::string path = std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans") +
                           (Bold(weight) ? (italic ? "-BoldOblique" : "-Bold") : (italic ? "-Oblique" : "")) + ".ttf";
  if (::access(path.c_str(), R_OK) != 0) return std::nullopt;
  return FaceChoice{path, 0, false, false};
}

// One FreeType instance and the faces and sizes it opened, per thread.
class ThreadFonts {
 public:
  ThreadFonts() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  ~ThreadFonts() {
    if (lib_) FT_Done_FreeType(lib_);  // frees every face and size with it
  }
  ThreadFonts(const ThreadFonts&) = delete;
  ThreadFonts& operator=(const ThreadFonts&) = delete;

  static ThreadFonts& Get() {
    thread_local ThreadFonts fonts;
    return fonts;
  }

  const FaceChoice& Choose(const TLogFont& font) {
    const uint64_t generation = AddedFontsGeneration();
    if (generation != generation_) {
      choices_.clear();
      generation_ = generation;
      // Faces of added files may have been taken back: each is opened afresh when asked for
      // again, and the old ones go once nothing on this thread draws with them.
      for (OpenFace& open : faces_)
        if (open.serial != 0) open.stale = true;
    }
    DropStaleFaces();
    const WideString family = font.FaceName.empty() ? WideString(kDefaultFontFamily) : font.FaceName;
    const int weight = font.Weight <= 0 ? 400 : font.Weight;
    const WideString key = UpperCase(family) + (Bold(weight) ? u"|b" : u"|") + (font.Italic ? u"i" : u"");
    auto it = choices_.find(key);
    if (it != choices_.end()) return it->second;
    std::optional<FaceChoice> choice;
    if (auto added = FindAddedFace(family, weight, font.Italic))
      choice = FaceChoice{added->path, added->index, Bold(weight) && !Bold(added->weight), font.Italic && !added->italic,
                          added->serial};
    if (!choice) choice = PackagedDefaultFace(family, weight, font.Italic);
    if (!choice) choice = SystemFace(family, weight, font.Italic, true);
    if (!choice) choice = PackagedDefaultFace(kDefaultFontFamily, weight, font.Italic);
    if (!choice) choice = SystemFace(kDefaultFontFamily, weight, font.Italic, true);
    if (!choice) choice = SystemFace(kDefaultFontFamily, weight, font.Italic, false);
    enforce<EInvalidGraphic>(choice.has_value(), msg::kNoFontAvailable);
    if (choices_.size() > 256) choices_.clear();
    return choices_.emplace(key, std::move(*choice)).first->second;
  }

  struct OpenFace {
    std::string path;
    int index = 0;
    uint64_t serial = 0;
    FT_Face face = nullptr;
    uint64_t id = 0;  // never given to another face on this thread
    bool stale = false;
  };

  OpenFace Open(const FaceChoice& choice) {
    enforce<EInvalidGraphic>(lib_ != nullptr, msg::kNoFontAvailable);
    for (const OpenFace& open : faces_)
      if (!open.stale && open.serial == choice.serial && open.index == choice.index && open.path == choice.path)
        return open;
    FT_Face face = nullptr;
    enforce<EInvalidGraphic>(FT_New_Face(lib_, choice.path.c_str(), choice.index, &face) == 0 && face->units_per_EM > 0,
                             msg::kNoFontAvailable);
    // Faces of the system's fonts stay open for the thread's life; a face in use is never freed
    // under its text.
    faces_.push_back(OpenFace{choice.path, choice.index, choice.serial, face, ++lastId_, false});
    return faces_.back();
  }

  // A size of the face, shared by every font of that face and height on this thread.
  FT_Size Size(FT_Face face, int em) {
    const auto key = std::make_pair(face, em);
    auto it = sizes_.find(key);
    if (it != sizes_.end()) {
      ++it->second.users;
      return it->second.size;
    }
    if (sizes_.size() >= 64) DropUnusedSizes();
    FT_Size size = nullptr;
    enforce<EInvalidGraphic>(FT_New_Size(face, &size) == 0, msg::kNoFontAvailable);
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
      FT_Done_Size(size);
      throw EInvalidGraphic(msg::kNoFontAvailable);
    }
    sizes_.emplace(key, SizeEntry{size, 1});
    return size;
  }
  void Release(FT_Face face, int em) {
    auto it = sizes_.find(std::make_pair(face, em));
    if (it != sizes_.end() && it->second.users > 0) --it->second.users;
  }

  // Advances in whole pixels by size, load flags and glyph, for the face of this id.
  std::unordered_map<uint64_t, int>& Advances(uint64_t faceId) {
    auto& table = advances_[faceId];
    if (table.size() > 65536) table.clear();
    return table;
  }

 private:
  struct SizeEntry {
    FT_Size size;
    int users;
  };
  // Sizes of many heights (a script stepping through them) would otherwise pile up.
  void DropUnusedSizes() {
    for (auto it = sizes_.begin(); it != sizes_.end();) {
      if (it->second.users == 0) {
        FT_Done_Size(it->second.size);
        it = sizes_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Closes the stale faces no text on this thread holds, with their sizes and advances.
  void DropStaleFaces() {
    for (auto it = faces_.begin(); it != faces_.end();) {
      const OpenFace& open = *it;
      if (!open.stale || InUse(open.face)) {
        ++it;
        continue;
      }
      for (auto s = sizes_.begin(); s != sizes_.end();) s = s->first.first == open.face ? sizes_.erase(s) : std::next(s);
      advances_.erase(open.id);
      FT_Done_Face(open.face);  // frees its sizes with it
      it = faces_.erase(it);
    }
  }
  bool InUse(FT_Face face) const {
    for (const auto& [key, entry] : sizes_)
      if (key.first == face && entry.users > 0) return true;
    return false;
  }

  FT_Library lib_ = nullptr;
  uint64_t generation_ = 0;
  uint64_t lastId_ = 0;
  std::map<WideString, FaceChoice> choices_;
  std::vector<OpenFace> faces_;
  std::map<std::pair<FT_Face, int>, SizeEntry> sizes_;
  std::map<uint64_t, std::unordered_map<uint64_t, int>> advances_;
};

}  // namespace

TSizedFace::TSizedFace(const TLogFont& font) {
  ThreadFonts& fonts = ThreadFonts::Get();
  const FaceChoice& choice = fonts.Choose(font);
  emboldened_ = choice.embolden;
  slanted_ = choice.slant;
  const auto open = fonts.Open(choice);
  face_ = open.face;
  id_ = open.id;
  const double upem = face_->units_per_EM;
  // The cell is the Windows ascent and descent of the OS/2 table where the face has them.
  double ascender = face_->ascender, descender = -face_->descender;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)))
    if (os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      ascender = os2->usWinAscent;
      descender = os2->usWinDescent;
    }
  if (ascender + descender <= 0) ascender = upem, descender = 0;
  const int64_t height = font.Height;
  int64_t em = height < 0 ? -height : height > 0 ? Round(double(height) * upem / (ascender + descender)) : kDefaultEmPixels;
  em_ = int(std::clamp<int64_t>(em, 1, kMaxEmPixels));
  scale_ = em_ / upem;
  ascent_ = int(Round(ascender * scale_));
  descent_ = int(Round(descender * scale_));
  // A cell height asked for is the height given, whatever the rounding of its two parts.
  if (height > 0 && em == em_ && height >= ascent_) descent_ = int(height) - ascent_;
  const double extent = std::max({std::fabs(double(face_->bbox.xMin)), std::fabs(double(face_->bbox.xMax)),
                                  std::fabs(double(face_->bbox.yMin)), std::fabs(double(face_->bbox.yMax)), upem});
  reach_ = int(std::ceil(extent * scale_ * 1.25)) + em_ / 4 + 4;
  antialiased_ = font.Antialiased();
  loadFlags_ = FT_LOAD_NO_BITMAP | (antialiased_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  size_ = fonts.Size(face_, em_);
}

TSizedFace::~TSizedFace() { ThreadFonts::Get().Release(face_, em_); }

void TSizedFace::Activate() { FT_Activate_Size(size_); }

int TSizedFace::Advance(uint32_t glyph) {
  auto& table = ThreadFonts::Get().Advances(id_);
  const uint64_t key = uint64_t(glyph) | uint64_t(em_) << 32 | uint64_t(antialiased_) << 48 | uint64_t(emboldened_) << 49;
  auto it = table.find(key);
  if (it != table.end()) return it->second;
  Activate();
  int advance = 0;
  if (FT_Load_Glyph(face_, glyph, loadFlags_) == 0) advance = int((face_->glyph->advance.x + 32) >> 6);
  if (emboldened_) advance += std::max(1, em_ / 24);
  table.emplace(key, advance);
  return advance;
}

bool TSizedFace::LoadOutline(uint32_t glyph) {
  Activate();
  if (FT_Load_Glyph(face_, glyph, loadFlags_) != 0 || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline& outline = face_->glyph->outline;
  if (emboldened_) {
    // Thicker stems across, as a bold drawn from a regular face is.
    const FT_Pos strength = std::max(1, em_ / 24) * 64;
    FT_Outline_EmboldenXY(&outline, strength, 0);
    FT_Outline_Translate(&outline, strength / 2, 0);
  }
  if (slanted_) {
    const FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
    FT_Outline_Transform(&outline, &shear);
  }
  return true;
}

void TSizedFace::UnderlinePlace(int& offset, int& thickness) const {
  double position = face_->underline_position, size = face_->underline_thickness;
  if (size <= 0) size = face_->units_per_EM / 14.0;
  if (position == 0) position = -face_->units_per_EM / 10.0;
  thickness = std::max(1, int(Round(size * scale_)));
  offset = int(Round(-position * scale_ - thickness / 2.0));
}

void TSizedFace::StrikeOutPlace(int& offset, int& thickness) const {
  double position = face_->units_per_EM * 0.3, size = face_->underline_thickness;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)))
    if (os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      position = os2->yStrikeoutPosition;
      size = os2->yStrikeoutSize;
    }
  if (size <= 0) size = face_->units_per_EM / 14.0;
  thickness = std::max(1, int(Round(size * scale_)));
  offset = -int(Round(position * scale_));
}

}  // namespace vl
