// Encoding by type name, and the roads it serves: the encoded size, the ASP response and Base64.
#include <algorithm>

#include "formats/format_messages.h"
#include "platform/com/bstr.h"
#include "platform/com/errors.h"
#include "platform/core/base64.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

constexpr int64_t kBrowserChunk = 102400;
constexpr std::string_view kDataUriPrefix = "data:image";

}  // namespace

void TManage::WriteImageStream(TMemoryStream& stream, const WideString& typeName) {
  stream.Clear();
  const ImageFormat* format = FindFormat(StripLeadingDot(typeName));
  enforce<EInvalidFormat>(format != nullptr, formatmsg::kUnsupportedImageType);
  EncodeImage(*format, stream, EncodeRoad::TypeName, format->Code == gfPNG);
}

int32_t TManage::GetNewFileSize(const WideString& imgType) {
  TMemoryStream encoded;
  WriteImageStream(encoded, imgType);
  return int32_t(encoded.Size());
}

void TManage::StreamToBrowser(const WideString& imgType) {
  TMemoryStream encoded;
  WriteImageStream(encoded, imgType);
  const int64_t size = encoded.Size();
  com::OleCheck(Response()->AddHeader(com::Bstr(u"Content-Length").get(), com::Bstr(IntToStr(size)).get()));
  int64_t sent = 0;
  for (;;) {
    const int64_t chunk = std::min(kBrowserChunk, size - sent);
    const Variant bytes = Variant::Bytes(encoded.Span().subspan(size_t(sent), size_t(chunk)));
    sent += chunk;
    com::OleCheck(Response()->BinaryWrite(bytes.get()));
    com::VARIANT_BOOL buffered = com::VARIANT_FALSE;
    com::OleCheck(Response()->GetBuffer(&buffered));
    if (buffered) com::OleCheck(Response()->Flush());
    if (sent >= size) break;
    com::VARIANT_BOOL connected = com::VARIANT_FALSE;
    com::OleCheck(Response()->GetIsClientConnected(&connected));
    if (!connected) break;
  }
}

WideString TManage::Base64Out(const WideString& imgType) {
  TMemoryStream encoded;
  WriteImageStream(encoded, imgType);
  return AnsiToWide(EncodeBase64Lines(encoded.Span()));
}

void TManage::Base64In(const WideString& input) {
  std::string text = WideToAnsi(input);
  // Only the exact prefix makes a data URI; without a comma nothing is dropped.
  if (text.compare(0, kDataUriPrefix.size(), kDataUriPrefix) == 0) {
    const size_t comma = text.find(',');
    if (comma != std::string::npos) text.erase(0, comma + 1);
  }
  TMemoryStream stream(DecodeBase64(text));
  ReadImageStreamUnchecked(stream);
}

}  // namespace vl::server
