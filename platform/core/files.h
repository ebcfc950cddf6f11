// File-system primitives over POSIX. Paths arrive as UTF-16 and are handed to the system as UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace vl {

std::string PathToNative(const WideString& path);
bool FileExists(const WideString& path);       // an existing path that is not a directory
bool DirectoryExists(const WideString& path);
// The whole file, or EFOpenError / EReadError.
std::vector<uint8_t> ReadFileBytes(const WideString& path);
// Writes through a temporary file in the same folder and a rename; EFCreateError or EWriteError.
void WriteFileAtomic(const WideString& path, std::span<const uint8_t> bytes);

// A file written piece by piece, without the whole of it in memory, that replaces its target only
// when complete: the pieces go through a buffer into a temporary file in the target's folder, and
// Commit renames that over the target (keeping a replaced file's permissions). A writer destroyed
// before Commit, a failed write included, removes the temporary file and leaves the target as it
// was. Errors as WriteFileAtomic.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(const WideString& path);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  void Write(std::span<const uint8_t> bytes);
  void Commit();

 private:
  void Flush();
  void WriteThrough(const uint8_t* data, size_t count);
  void Abandon() noexcept;

  WideString path_;
  std::string target_, temp_;
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
};

// Adds the bytes at the end of the file, which is created when missing; EInOutError with the
// system's text when it cannot be opened or written.
void AppendToFile(const WideString& path, std::span<const uint8_t> bytes);
// Moves a file or folder to a new name (another folder on the same volume included). An
// existing target is never replaced. False when the system refuses.
bool RenameNoReplace(const WideString& from, const WideString& to);
// Removes a file (never a folder). False when the system refuses.
bool DeleteFile(const WideString& path);

// One entry of a folder listing.
struct FolderFile {
  WideString name;       // without the folder
  int64_t modified = 0;  // last write, seconds since 1970-01-01 UTC
};
// The entries of a folder that are not folders themselves (hidden ones included), in the order
// the file system keeps them; empty when the folder cannot be read.
std::vector<FolderFile> ListFolderFiles(const WideString& folder);

// Path parts. Scripts write paths with "/" or "\", and "C:name" names a file of a drive, so all
// three of "/", "\" and ":" end a folder part.
bool IsPathDelimiter(char16_t c);
// The text after the last delimiter; the whole path when it has none.
WideString ExtractFileName(std::u16string_view path);
// From the last "." of the name part on, dot included; empty when the name part has no dot.
WideString ExtractFileExt(std::u16string_view path);

}  // namespace vl
