/*
 * Keeps a process-wide registry of font files added at run time, counted per path, and picks the
 * added face that best fits a family, weight and slant. AddFontFile reads a file's faces once,
 * using a FreeType instance of its own, outside the mutex, and then records them under it. Further
 * additions of the same path only raise its count, and RemoveFontFile drops the entry once that
 * count reaches zero. Additions that read the file, and removals that empty an entry, bump an
 * atomic generation that readers compare to know when their cached choices are out of date.
 */
#include "platform/text/font_registry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

struct AddedFile {
  int count = 0;  // additions standing
  std::vector<TAddedFace> faces;
};

struct Registry {
  std::mutex lock;
  std::map<WideString, AddedFile> files;
  std::atomic<uint64_t> generation{1};
  // Starts at 0 and is raised before each use, so the first serial given is 1 and no file's faces
  // ever get 0.
  uint64_t serials = 0;  // the last serial given to a file's faces
};

Registry& TheRegistry() {
  // Never destroyed: objects may free their fonts from static destructors at exit.
  static Registry* registry = new Registry;
  return *registry;
}

void AddName(std::vector<WideString>& names, WideString name) {
  if (name.empty()) return;
  for (const WideString& n : names)
    if (SameText(n, name)) return;
  names.push_back(std::move(name));
}

// The family names a face goes by: FreeType's, and the family and typographic family entries
// of its name table.
std::vector<WideString> FamilyNames(FT_Face face) {
  std::vector<WideString> names;
  if (face->family_name) AddName(names, Utf8ToWide(face->family_name));
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName entry;
    if (FT_Get_Sfnt_Name(face, i, &entry) != 0) continue;
    if (entry.name_id != TT_NAME_ID_FONT_FAMILY && entry.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
    WideString name;
    if (entry.platform_id == TT_PLATFORM_MICROSOFT || entry.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      // Name strings on these platforms are UTF-16 big-endian byte pairs, so bytes 0x00 0x41 give
      // u'A'; an odd trailing byte is ignored.
      for (FT_UInt k = 0; k + 1 < entry.string_len; k += 2)
        name += char16_t((entry.string[k] << 8) | entry.string[k + 1]);
    } else if (entry.platform_id == TT_PLATFORM_MACINTOSH && entry.encoding_id == TT_MAC_ID_ROMAN) {
      for (FT_UInt k = 0; k < entry.string_len; ++k) name += char16_t(entry.string[k] < 0x80 ? entry.string[k] : u'?');
    }
    AddName(names, std::move(name));
  }
  return names;
}

// The faces of a font file, read once with a FreeType instance of this call's own.
std::vector<TAddedFace> ReadFaces(const std::string& path) {
  std::vector<TAddedFace> faces;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return faces;
  FT_Face first = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &first) == 0) {
    // At most 256 faces of a collection are read.
    const FT_Long count = std::min<FT_Long>(first->num_faces, 256);
    for (FT_Long i = 0; i < count; ++i) {
      FT_Face face = first;
      if (i > 0 && FT_New_Face(lib, path.c_str(), i, &face) != 0) continue;
      TAddedFace f;
      f.path = path;
      f.index = int(i);
      f.families = FamilyNames(face);
      f.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      f.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
      if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
        if (os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) f.weight = os2->usWeightClass;
      // Only faces FreeType can draw from outlines count.
      if ((face->face_flags & FT_FACE_FLAG_SCALABLE) && !f.families.empty()) faces.push_back(std::move(f));
      // The first face is still needed for num_faces, so it is closed only after the loop.
      if (i > 0) FT_Done_Face(face);
    }
    FT_Done_Face(first);
  }
  FT_Done_FreeType(lib);
  return faces;
}

}  // namespace

int AddFontFile(const WideString& path) {
  if (path.empty() || path.find(u'\0') != WideString::npos) return 0;
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.files.find(path);
    // Only a standing entry counts; this saves a second read of a file already registered.
    if (it != r.files.end() && it->second.count > 0) {
      ++it->second.count;
      return int(it->second.faces.size());
    }
  }
  // Read outside the lock: a slow disk holds no other thread's text.
  std::vector<TAddedFace> faces = ReadFaces(PathToNative(path));
  if (faces.empty()) return 0;
  std::lock_guard<std::mutex> guard(r.lock);
  AddedFile& file = r.files[path];
  // Another thread may have added the same path during the read; its faces and serial are then
  // kept, and this reading is dropped.
  if (file.count == 0) {
    file.faces = std::move(faces);
    const uint64_t serial = ++r.serials;
    for (TAddedFace& face : file.faces) face.serial = serial;
  }
  ++file.count;
  // Bumped even when only the count rose, which costs readers a cache refresh but nothing more.
  r.generation.fetch_add(1);
  return int(file.faces.size());
}

bool RemoveFontFile(const WideString& path) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.files.find(path);
  if (it == r.files.end() || it->second.count == 0) return false;
  // The entry and its faces go only when the last standing addition is removed.
  if (--it->second.count == 0) {
    r.files.erase(it);
    r.generation.fetch_add(1);
  }
  return true;
}

int AddedFontCount(const WideString& path) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.files.find(path);
  return it == r.files.end() ? 0 : it->second.count;
}

std::optional<TAddedFace> FindAddedFace(std::u16string_view family, int weight, bool italic) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  const TAddedFace* best = nullptr;
  int bestScore = 0;
  for (const auto& [path, file] : r.files)
    for (const TAddedFace& face : file.faces) {
      const bool named = std::any_of(face.families.begin(), face.families.end(),
                                     [&](const WideString& n) { return SameText(n, family); });
      if (!named) continue;
      // Asked for 700 upright, a 400 upright face scores 300 and a 700 italic one scores 1000, so
      // weights up to 1000 apart still beat a slant mismatch; ties keep the face found first in
      // path order.
      const int score = std::abs(face.weight - weight) + (face.italic != italic ? 1000 : 0);
      if (!best || score < bestScore) {
        best = &face;
        bestScore = score;
      }
    }
  if (!best) return std::nullopt;
  // A copy is returned, so nothing points into the map once the lock is released.
  return *best;
}

uint64_t AddedFontsGeneration() { return TheRegistry().generation.load(); }

}  // namespace vl
