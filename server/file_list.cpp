#include "server/file_list.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/com/module.h"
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

// ---- Enumeration ------------------------------------------------------------------------------

com::HRESULT FileNameCursor::Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) {
  if (fetched) *fetched = 0;
  if (count > 0 && !items) return com::E_POINTER;
  uint32_t given = 0;
  while (given < count && index < names->size()) {
    items[given] = com::Variant::String((*names)[index]).Detach();
    ++given;
    ++index;
  }
  if (fetched) *fetched = given;
  return given == count ? com::S_OK : com::S_FALSE;
}

com::HRESULT FileNameCursor::Skip(uint32_t count) {
  if (uint64_t(index) + count <= names->size()) {
    index += count;
    return com::S_OK;
  }
  index = uint32_t(names->size());
  return com::S_FALSE;
}

com::HRESULT FileNameCursor::Clone(com::IEnumVARIANT** out) const {
  if (!out) return com::E_POINTER;
  *out = NewFileListEnumerator(*this);
  return *out ? com::S_OK : com::E_OUTOFMEMORY;
}

namespace {

// An enumerator of its own over one listing, as NewEnum and Clone hand them out.
class TFileListEnum final : public com::IEnumVARIANT {
 public:
  explicit TFileListEnum(FileNameCursor cursor) : cursor_(std::move(cursor)) { com::module::ObjectCreated(); }
  TFileListEnum(const TFileListEnum&) = delete;
  TFileListEnum& operator=(const TFileListEnum&) = delete;

  com::HRESULT QueryInterface(const com::Guid& iid, void** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (iid != com::IUnknown::kIid && iid != com::IEnumVARIANT::kIid) return com::E_NOINTERFACE;
    *out = static_cast<com::IEnumVARIANT*>(this);
    AddRef();
    return com::S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  com::HRESULT Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) override {
    return cursor_.Next(count, items, fetched);
  }
  com::HRESULT Skip(uint32_t count) override { return cursor_.Skip(count); }
  com::HRESULT Reset() override { return cursor_.Reset(); }
  com::HRESULT Clone(com::IEnumVARIANT** out) override { return cursor_.Clone(out); }

 private:
  ~TFileListEnum() { com::module::ObjectDestroyed(); }
  std::atomic<uint32_t> refs_{1};
  FileNameCursor cursor_;
};

}  // namespace

com::IEnumVARIANT* NewFileListEnumerator(FileNameCursor cursor) {
  return new (std::nothrow) TFileListEnum(std::move(cursor));
}

// ---- The collection ---------------------------------------------------------------------------

TFileList::TFileList()
    : TAutoObject(FileListDispatchTable(), VelmoraTypeLibrary().Find(kFileListInterface)),
      FCursor{std::make_shared<const std::vector<WideString>>(), 0} {}

TFileList* TFileList::Create() { return new TFileList; }

void* TFileList::QueryOtherInterface(const com::Guid& iid) {
  return iid == com::IEnumVARIANT::kIid ? static_cast<com::IEnumVARIANT*>(this) : nullptr;
}

com::HRESULT TFileList::Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) {
  return FCursor.Next(count, items, fetched);
}

com::HRESULT TFileList::Skip(uint32_t count) { return FCursor.Skip(count); }

com::HRESULT TFileList::Reset() { return FCursor.Reset(); }

com::HRESULT TFileList::Clone(com::IEnumVARIANT** out) { return FCursor.Clone(out); }

com::Variant TFileList::GetItem(int32_t index) const {
  const auto& names = *PCollection();
  return com::Variant::String(index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : WideString());
}

com::ComPtr<com::IUnknown> TFileList::GetNewEnum() const {
  com::IEnumVARIANT* e = NewFileListEnumerator({PCollection(), 0});
  if (!e) throw std::bad_alloc();
  return com::ComPtr<com::IUnknown>::Adopt(e);
}

void TFileList::SetFileList(const WideString& dirName) {
  FCursor = {std::make_shared<const std::vector<WideString>>(ListFiles(dirName, FSortMethod)), 0};
}

}  // namespace vl::server
