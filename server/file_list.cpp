#include "server/file_list.h"

#include <time.h>

#include <algorithm>

#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl::server {

namespace {

// ---- The search -------------------------------------------------------------------------------

bool IsFolderDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

char16_t FoldCase(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// A name against a mask of "*" (any run of characters) and "?" (any one), letters in any case
// as the file systems of the platform compare them.
bool MatchesMask(std::u16string_view mask, std::u16string_view name) {
  size_t m = 0, n = 0, starM = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == u'?' || FoldCase(mask[m]) == FoldCase(name[n]))) {
      ++m;
      ++n;
    } else if (starM != std::u16string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

// A mask ending in ".*" also takes names without an extension ("*.*" takes every name).
bool MaskTakes(std::u16string_view mask, std::u16string_view name) {
  if (MatchesMask(mask, name)) return true;
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == u".*" && name.find(u'.') == std::u16string_view::npos &&
         MatchesMask(mask.substr(0, mask.size() - 2), name);
}

// The last-write time as a DOS date-time stamp: local time, 2-second steps, the date in the high
// 16 bits. Times outside the years 1980 to 2107 take the nearest stamp.
int32_t DosStamp(int64_t unixSeconds) {
  const time_t t = time_t(unixSeconds);
  struct tm local {};
  if (!::localtime_r(&t, &local)) return 0;
  const int year = local.tm_year + 1900;
  if (year < 1980) return int32_t((1u << 5 | 1u) << 16);
  if (year > 2107) return int32_t(0xFF9FBF7Du);
  const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
  const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
  return int32_t(date << 16 | time);
}

// The file system's search order. Folders here keep no order of their own, so the search
// returns names as the system's own file systems do: ascending, letters in any case.
bool SearchOrder(const FolderFile& a, const FolderFile& b) {
  const WideString ua = UpperCase(a.name), ub = UpperCase(b.name);
  return ua != ub ? ua < ub : a.name < b.name;
}

}  // namespace

WideString ScriptFileExt(std::u16string_view path) {
  WideString ext = ExtractFileExt(path);
  return ext.size() == path.size() ? WideString() : ext;
}

std::vector<WideString> ListFiles(const WideString& dirName, TOleEnum sortMethod) {
  if (dirName.empty()) return {};
  WideString pattern = dirName;
  if (ScriptFileExt(dirName).empty())
    pattern += IsFolderDelimiter(dirName.back()) || dirName.back() == u'*' ? u"*.*" : u"/*.*";
  size_t split = pattern.size();
  while (split > 0 && !IsFolderDelimiter(pattern[split - 1])) --split;
  WideString folder = pattern.substr(0, split);
  std::replace(folder.begin(), folder.end(), u'\\', u'/');
  const std::u16string_view mask = std::u16string_view(pattern).substr(split);

  std::vector<FolderFile> found;
  for (FolderFile& f : ListFolderFiles(folder))
    if (MaskTakes(mask, f.name)) found.push_back(std::move(f));
  std::sort(found.begin(), found.end(), SearchOrder);

  std::vector<std::pair<int32_t, WideString>> stamped;
  for (FolderFile& f : found) stamped.emplace_back(DosStamp(f.modified), std::move(f.name));
  switch (sortMethod) {
    case stNameAsc:
      break;
    case stNameDesc:
      std::reverse(stamped.begin(), stamped.end());
      break;
    case stDateAsc:  // equal stamps keep the search order
      std::stable_sort(stamped.begin(), stamped.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      break;
    case stDateDesc:
      std::stable_sort(stamped.begin(), stamped.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      break;
    default:
      return {};
  }
  std::vector<WideString> names;
  names.reserve(stamped.size());
  for (auto& [stamp, name] : stamped) names.push_back(std::move(name));
  return names;
}

// ---- The collection ---------------------------------------------------------------------------

TFileList::TFileList()
    : TNameCollection(FileListDispatchTable(), VelmoraTypeLibrary().Find(kFileListInterface),
                      std::make_shared<const std::vector<WideString>>()) {}

TFileList* TFileList::Create() { return new TFileList; }

void TFileList::SetFileList(const WideString& dirName) {
  SetNames(std::make_shared<const std::vector<WideString>>(ListFiles(dirName, FSortMethod)));
}

}  // namespace vl::server
