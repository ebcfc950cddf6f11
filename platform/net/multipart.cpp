// The body of a multipart/form-data upload, its boundary, and content types by extension.
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>

#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "platform/net/webprocs.h"

namespace vl::net {

namespace {

constexpr const char16_t* kOctetStream = u"application/octet-stream";
constexpr const char* kMimeTypesFile = "/etc/mime.types";

// Extension (lower case, no dot) -> content type, from the system's mime.types; the first line
// that names an extension wins.
std::unordered_map<std::string, std::string> LoadMimeTypes() {
  std::unordered_map<std::string, std::string> table;
  std::ifstream in(kMimeTypesFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string type, ext;
    if (!(words >> type)) continue;
    while (words >> ext) table.emplace(LowerCaseA(ext), type);
  }
  return table;
}

const std::unordered_map<std::string, std::string>& MimeTypes() {
  static const std::unordered_map<std::string, std::string> table = LoadMimeTypes();
  return table;
}

WideString PartContentType(TFileType type, const WideString& fileName) {
  switch (type) {
    case ftBMP: return u"image/bmp";
    case ftGIF: return u"image/gif";
    case ftJPG: return u"image/jpeg";
    case ftTIF: return u"image/tiff";
    case ftPNG: return u"image/png";
    case ftWBMP: return u"image/vnd.wap.wbmp";
    case ftPDF: return u"application/pdf";
    case ftCSV: return u"text/csv";
    default: return GetMIMEType(ExtractFileExt(fileName));
  }
}

// A name as it may stand between the double quotes of a part's header: line breaks would end
// the header, so they are refused; a double quote is percent-encoded, as browsers send it.
WideString QuotedName(const WideString& name) {
  enforce<ENetError>(name.find_first_of(std::u16string_view(u"\r\n\0", 3)) == WideString::npos, msg::kLineBreakInName);
  WideString out;
  for (char16_t c : name) {
    if (c == u'"')
      out += u"%22";
    else
      out += c;
  }
  return out;
}

void WriteUtf8(TStream& stream, const WideString& text) {
  const std::string bytes = WideToUtf8(text);
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

}  // namespace

WideString GetMIMEType(const WideString& Extension) {
  if (Extension.size() <= 1) return kOctetStream;
  const WideString ext = Extension[0] == u'.' ? Extension.substr(1) : Extension;
  const auto& table = MimeTypes();
  const auto it = table.find(LowerCaseA(WideToUtf8(ext)));
  if (it == table.end() || it->second.empty()) return kOctetStream;
  return Utf8ToWide(it->second);
}

WideString NewBoundary() {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::random_device source;
  WideString boundary = kBoundaryPrefix;
  for (int i = 0; i < 14; ++i) boundary += kHex[source() & 15];
  return boundary;
}

void BuildMultipartBody(TMemoryStream& Body, TStream& FileStream, WideString& ContentTypeHeader, const TStringList* Fields,
                        const WideString& FileName, const WideString& FieldName, TFileType FileType, bool RandomBoundary) {
  Body.Clear();
  const WideString boundary = RandomBoundary ? NewBoundary() : WideString(kBoundaryPrefix) + kFixedBoundaryDigits;
  const WideString delimiter = u"--" + boundary;
  const bool hasFile = FileStream.Size() > 0;

  // Every name is checked before anything is written.
  WideString head;
  if (Fields) {
    for (const WideString& entry : *Fields) {
      const size_t eq = entry.find(u'=');
      head += delimiter + u"\r\nContent-Disposition: form-data; name=\"" + QuotedName(entry.substr(0, eq)) + u"\"\r\n\r\n" +
              (eq == WideString::npos ? WideString() : entry.substr(eq + 1)) + u"\r\n";
    }
  }
  if (hasFile) {
    head += delimiter + u"\r\nContent-Disposition: form-data; name=\"" + QuotedName(FieldName) + u"\"; filename=\"" +
            QuotedName(FileName) + u"\"\r\nContent-Type: " + PartContentType(FileType, FileName) + u"\r\n\r\n";
  }
  ContentTypeHeader = u"Content-type: multipart/form-data; boundary=" + boundary;

  WriteUtf8(Body, head);
  if (hasFile) {
    Body.CopyFrom(FileStream, 0);
    WriteUtf8(Body, u"\r\n");
  }
  WriteUtf8(Body, delimiter + u"--\r\n");
  Body.SetPosition(0);
}

}  // namespace vl::net
