// The file-system members and the small utilities: they work with the rights of the process and
// report most failures by doing nothing.
#include <time.h>

#include "platform/com/bstr.h"
#include "platform/com/errors.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "server/file_list.h"
#include "server/manage.h"

namespace vl::server {

namespace {

bool IsFolderDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

bool TManage::GetFileExists(const WideString& fileName) const { return IsExistingFile(fileName); }

WideString TManage::GetCurrentDir() const {
  com::BSTR mapped = nullptr;
  com::OleCheck(Server()->MapPath(com::Bstr(u".").get(), &mapped));
  WideString folder(com::BstrView(mapped));
  com::FreeBstr(mapped);
  if (folder.empty() || !IsFolderDelimiter(folder.back())) folder += u'/';
  return folder;
}

WideString TManage::GetParentDir(const WideString& path) const {
  if (path.size() <= 2) return path;
  // The last character, a possible trailing delimiter, is not looked at.
  for (size_t i = path.size() - 1; i >= 1; --i) {
    if (!IsFolderDelimiter(path[i - 1])) continue;
    // A delimiter in first place keeps the path, except the root of an absolute path.
    if (i > 1 || path[0] == u'/') return path.substr(0, i);
    break;
  }
  return path;
}

// The system's code page is the locale's, UTF-8 in practice: a line keeps every character, where
// a single-byte code page would turn most of them into "?".
void TManage::AppendToFile(const WideString& fileName, const WideString& newLine) {
  const std::string line = WideToUtf8(newLine) + "\r\n";
  vl::AppendToFile(fileName, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
}

void TManage::Copy(const WideString& oldName, const WideString& newName) {
  if (!IsExistingFile(oldName)) return;
  const std::vector<uint8_t> bytes = ReadFileBytes(oldName);
  try {
    WriteFileBytes(newName, bytes);
  } catch (const Exception&) {
    // A copy that cannot be written is not reported.
  }
}

void TManage::Delete(const WideString& fileName) { DeleteFile(fileName); }

void TManage::Rename(const WideString& oldName, const WideString& newName) {
  // An existing NewName stays as it is, and so does OldName.
  RenameNoReplace(oldName, newName);
}

WideString TManage::GetFileName(const WideString& path) const { return ExtractFileName(path); }

WideString TManage::GetExtension(const WideString& path) const { return ScriptFileExt(path); }

TFileList& TManage::FileListCollection() {
  if (!FFileList) FFileList = com::ComPtr<com::IDispatch>::Adopt(TFileList::Create()->AsDispatch());
  return static_cast<TFileList&>(*static_cast<com::TAutoObject*>(FFileList.get()));
}

void TManage::SetDirName(const WideString& value) {
  TFileList& list = FileListCollection();
  FDirName = value;
  list.FSortMethod = FDirSortType;
  list.SetFileList(FDirName);
}

com::ComPtr<com::IDispatch> TManage::GetFileList() {
  FileListCollection();
  return FFileList;
}

int32_t TManage::GetTickCount() const {
  struct timespec ts {};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return int32_t(uint32_t(ms));
}

WideString TManage::DecodeUTF8(const WideString& inStr) const {
  WideString text;
  if (!TryUtf8ToWideStrict(WideToAnsi(inStr), text)) return {};
  return text;
}

}  // namespace vl::server
