#include "metadata/jpeg/side_files.h"

#include "metadata/iptc/xmp_mirror.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl::jpeg {

bool IsXMPSideFile(const WideString& fileName) {
  // The extension starts at the last dot of the name part.
  const size_t slash = fileName.find_last_of(u"/\\");
  const size_t dot = fileName.find_last_of(u'.');
  if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) return false;
  return UpperCase(std::u16string_view(fileName).substr(dot)) == u".XMP";
}

void LoadSideFile(const WideString& fileName, TFileInfo& fileInfo, TXMP& xmp) {
  TMemoryStream stream(ReadFileBytes(fileName));
  if (IsXMPSideFile(fileName)) {
    // A file that holds no packet is refused rather than read as an empty record: loading it
    // would wipe both records of whoever takes them over.
    TXMP loaded;
    enforce<EvlJPEGError>(loaded.ReadXMPStream(stream), jpegmsg::kInvalidXMPFile);
    xmp = std::move(loaded);
    CopyXMPToFileInfo(xmp, fileInfo);
  } else {
    fileInfo.LoadFromStream(stream);
    CopyFileInfoToXMP(fileInfo, xmp);
  }
}

void SaveSideFile(const WideString& fileName, const TFileInfo& fileInfo, const TXMP& xmp) {
  TMemoryStream stream;
  if (IsXMPSideFile(fileName))
    xmp.WriteXMPStream(stream);
  else
    fileInfo.SaveToStream(stream);
  stream.SaveToFile(fileName);
}

void RewriteFile(const WideString& fileName, const std::function<void(TMemoryStream&)>& rewrite) {
  const RewriteScope scope(fileName, fileName);
  TMemoryStream stream(ReadFileBytes(fileName));
  rewrite(stream);
  WriteFileBytes(fileName, stream.Span(), WriteKind::Rewrite);
}

}  // namespace vl::jpeg
