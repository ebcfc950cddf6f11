// Reading an image from an HTTP or HTTPS address.
#include <array>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "platform/core/text_streams.h"
#include "platform/net/webprocs.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// Extensions an address may end in that name an image type by themselves.
constexpr std::array<std::u16string_view, 12> kImageExtensions = {
    u".bmp", u".gif", u".jpg", u".jpeg", u".jpe", u".pcx", u".png", u".wbmp", u".wbm", u".psd", u".tif", u".tiff"};

// Content types that name the type when the address does not; a value with parameters after
// the media type matches no row.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 7> kContentTypeNames = {{
    {u"image/bmp", u".bmp"},
    {u"image/jpeg", u".jpg"},
    {u"image/pjpeg", u".jpg"},
    {u"image/gif", u".gif"},
    {u"image/png", u".png"},
    {u"image/vnd.wap.wbmp", u".wbmp"},
    {u"image/tiff", u".tif"},
}};

WideString TypeNameOf(const WideString& address, const WideString& contentType) {
  const WideString ext = LowerCase(ExtractFileExt(address));
  for (std::u16string_view known : kImageExtensions)
    if (ext == known) return ext;
  for (const auto& [type, name] : kContentTypeNames)
    if (contentType == type) return WideString(name);
  return ext;
}

}  // namespace

void TManage::ReadURL(const WideString& url) {
  const WideString address = Trim(url);
  net::TFetched fetched =
      net::FetchAddress(address, {FURLUsername, FURLPassword, FHTTPUserAgent, FHTTPTimeout, FHTTPUnescapeURL});
  if (!fetched.Ok) {
    FHTTPReturnCode = fetched.Status;
    // An answer's own text when one came; without one, why none came (a refused connection, an
    // unknown host, a certificate that proves nothing ...), which the message alone cannot tell.
    if (fetched.Status != 0) {
      fetched.Body.SetPosition(0);
      FHTTPReturnText = ReadTextFromStream(fetched.Body);
    } else {
      FHTTPReturnText = fetched.Failure;
    }
    throw EInvalidGraphic(msg::kReadURLFailed);
  }
  const WideString typeName = FIgnoreInputFileType ? WideString() : TypeNameOf(address, fetched.ContentType);
  fetched.Body.SetPosition(0);
  ReadImageStream(fetched.Body, typeName);
}

}  // namespace vl::server
