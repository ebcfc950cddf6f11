// The family names of the installed fonts, from fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/core/strings.h"
#include "platform/text/fontconfig_lock.h"
#include "platform/text/text_out.h"

namespace vl {

std::vector<WideString> FontFamilies() {
  std::vector<WideString> names;
  const TFontconfigLock fontconfig;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  FcFontSet* fonts = pattern && wanted ? FcFontList(nullptr, pattern, wanted) : nullptr;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      // Every family name a font goes by ("DejaVu Sans" and "DejaVu Sans Condensed" for the
      // condensed face; translations too): the text font takes each of them.
      FcChar8* family = nullptr;
      for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
        if (family && *family) names.push_back(Utf8ToWide(reinterpret_cast<const char*>(family)));
    }
    FcFontSetDestroy(fonts);
  }
  if (wanted) FcObjectSetDestroy(wanted);
  if (pattern) FcPatternDestroy(pattern);
  std::vector<std::pair<WideString, WideString>> keyed;
  keyed.reserve(names.size());
  for (WideString& n : names) keyed.emplace_back(UpperCase(n), std::move(n));
  std::sort(keyed.begin(), keyed.end());
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              keyed.end());
  names.clear();
  for (auto& k : keyed) names.push_back(std::move(k.second));
  return names;
}

}  // namespace vl
