// Encoding by type name, and the roads it serves: the encoded size, the ASP response and Base64.
#include <algorithm>
#include <new>

#include "formats/format_messages.h"
#include "platform/com/bstr.h"
#include "platform/com/errors.h"
#include "platform/core/base64.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

constexpr int64_t kBrowserChunk = 102400;
constexpr std::string_view kDataUriPrefix = "data:image";
// Whole lines of Base64 text, about a megabyte of bytes.
constexpr size_t kBase64Piece = kBase64LineBytes * 18396;

}  // namespace

void TManage::WriteImageStream(TStream& stream, const WideString& typeName) {
  stream.SetSize(0);
  stream.SetPosition(0);
  const ImageFormat* format = FindFormat(StripLeadingDot(typeName));
  enforce<EInvalidFormat>(format != nullptr, formatmsg::kUnsupportedImageType);
  EncodeImage(*format, stream, EncodeRoad::TypeName, format->Code == gfPNG);
}

int32_t TManage::GetNewFileSize(const WideString& imgType) {
  TOutputBlockStream encoded;
  WriteImageStream(encoded, imgType);
  return int32_t(encoded.Size());
}

void TManage::StreamToBrowser(const WideString& imgType) {
  TOutputBlockStream encoded;
  WriteImageStream(encoded, imgType);
  const int64_t size = encoded.Size();
  com::OleCheck(Response()->AddHeader(com::Bstr(u"Content-Length").get(), com::Bstr(IntToStr(size)).get()));
  int64_t sent = 0;
  for (;;) {
    const int64_t chunk = std::min(kBrowserChunk, size - sent);
    // The response copies what it keeps: each chunk is read where the encoder left it.
    const Variant bytes = Variant::BorrowBytes(encoded.Span().subspan(size_t(sent), size_t(chunk)), 1);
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

com::Bstr TManage::Base64Out(const WideString& imgType) {
  TOutputBlockStream encoded;
  WriteImageStream(encoded, imgType);
  const std::span<const uint8_t> bytes = encoded.Span();
  com::Bstr text = com::Bstr::Adopt(com::AllocBstrLength(Base64LinesLength(bytes.size())));
  if (!text.get() && !bytes.empty()) throw std::bad_alloc();
  // The text is written straight into the string that leaves, and the encoded bytes go back to
  // the system as the text passes them: the two are never both whole in memory.
  char16_t* out = text.get();
  for (size_t at = 0; at < bytes.size(); at += kBase64Piece) {
    const size_t n = std::min(kBase64Piece, bytes.size() - at);
    out = EncodeBase64Lines(bytes.subspan(at, n), out);
    ReleasePages(bytes.data() + at, bytes.data() + at + n);
  }
  return text;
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
