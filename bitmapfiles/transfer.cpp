// An image fetched from an address, and the encoded image uploaded to a web form, over the HTTP
// layer: certificates and host names always verified, credentials only for the server that
// asked for them.
#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "bitmapfiles/nv_file_roads.h"
#include "formats/format_messages.h"
#include "platform/core/exceptions.h"
#include "platform/net/webprocs.h"

namespace vl {

namespace {

// The format of an upload's file type; false for the types that carry no image.
bool UploadFormat(net::TFileType ft, TGraphicsFormat& format) {
  // Maps each upload type that carries an image to its format code; any other type returns false
  // and leaves `format` as it was.
  switch (ft) {
    case net::ftBMP: format = gfBMP; return true;
    case net::ftGIF: format = gfGIF; return true;
    case net::ftJPG: format = gfJPG; return true;
    case net::ftPCX: format = gfPCX; return true;
    case net::ftTIF: format = gfTIF; return true;
    case net::ftPNG: format = gfPNG; return true;
    case net::ftPSD: format = gfPSD; return true;
    case net::ftWBMP: format = gfWBMP; return true;
    case net::ftPDF: format = gfPDF; return true;
    default: return false;
  }
}

}  // namespace

void TnvBitmapFile::LoadFromURL(const WideString& url, const WideString& userName, const WideString& password,
                                int32_t readImageNum, const WideString& httpUserAgent, bool jpegHigherSpeed,
                                int32_t httpTimeout, bool xmpPriority) {
  net::TFetched fetched = net::FetchAddress(url, {userName, password, httpUserAgent, httpTimeout, true});
  // A failure raised inside the network layer is passed on as it came; only a fetch that simply
  // did not succeed becomes the load-from-URL error below.
  if (fetched.Foreign) fetched.Rethrow();
  enforce<EInvalidGraphic>(fetched.Ok, msg::kNvLoadFromURLFailed);
  try {
    // DecodeInto decodes into a fresh bitmap and assigns it only after success, so a failed decode
    // leaves this bitmap unchanged.
    TnvFileRoads::DecodeInto(*this, fetched.Body, {readImageNum, jpegHigherSpeed, xmpPriority, false});
  } catch (const EInvalidFormat&) {
    // Decoding errors are raised again with this call's own messages: an unknown format as an
    // unsupported image type, any other graphic failure as a failed load.
    throw EInvalidFormat(formatmsg::kUnsupportedImageType);
  } catch (const EInvalidGraphic&) {
    throw EInvalidGraphic(msg::kNvLoadFromURLFailed);
  }
}

bool TnvBitmapFile::PostImage(const WideString& url, const WideString& fileName, const WideString& formName,
                              net::TFileType ft, const TStringList* formVars, bool, TJPEGQualityRange jpegQuality,
                              uint32_t& retCode, WideString& retFile, const WideString& userName,
                              const WideString& password, TAuthenticationType authentication,
                              const WideString& pdfTitle, const WideString& pdfSubject, const WideString& pdfAuthor,
                              const WideString& pdfKeywords) {
  // PNG keeps the alpha channel; for other types CheckAlpha runs before encoding.
  if (ft != net::ftPNG && HasAlpha()) CheckAlpha();
  TMemoryStream file;
  // For a type that carries no image nothing is encoded, so an empty stream is uploaded.
  TGraphicsFormat format = gfBMP;
  if (UploadFormat(ft, format))
    TnvFileRoads::Encode(*this, format, file, jpegQuality, {pdfTitle, pdfSubject, pdfAuthor, pdfKeywords});
  // Encoding leaves the position at the end; the upload reads from the start.
  file.SetPosition(0);
  // The return code goes in and out through a signed copy, which is written back after the upload.
  int32_t status = int32_t(retCode);
  WideString user = userName;
  WideString pass = password;
  const bool sent = net::UploadFile(url, formVars, file, fileName, formName, ft, status, retFile, user, pass,
                                    authentication == atIntegrated, u"");
  retCode = uint32_t(status);
  return sent;
}

}  // namespace vl
