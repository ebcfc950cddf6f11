// How many frames, pages or embedded images a file, a byte array or an address holds, and the
// size and resolution of an image, all without decoding it and without touching the object's
// image: ImageCount, ImageCountBinary, GetDimensions and GetDimensionsBin, whose results are the
// ReadWidth, ReadHeight, ReadXDPI and ReadYDPI settings.
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "platform/net/webprocs.h"
#include "server/image_loader.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// An address is fetched when its scheme, in any case, is http or https.
bool IsWebAddress(std::u16string_view name) {
  return SameText(name.substr(0, 7), u"http://") || SameText(name.substr(0, 8), u"https://");
}

// The images the data holds, by the type its first byte names: the format's own count, else 1.
int32_t CountImages(TMemoryStream& data) {
  const ImageFormat* format = data.Size() > 0 ? DetectImageType(data.Span()[0]) : nullptr;
  enforce<EInvalidGraphic>(format != nullptr, msg::kInvalidImageType);
  return format->Count ? format->Count(data) : 1;
}

}  // namespace

int32_t TManage::ImageCount(const WideString& fileName) {
  TMemoryStream data;
  if (IsWebAddress(fileName)) {
    net::TFetched fetched =
        net::FetchAddress(Trim(fileName), {FURLUsername, FURLPassword, FHTTPUserAgent, FHTTPTimeout, FHTTPUnescapeURL});
    if (fetched.Foreign) fetched.Rethrow();
    enforce<EInvalidGraphic>(fetched.Ok, tiffmsg::kCannotAccessURL);
    data = std::move(fetched.Body);
  } else {
    RequireExistingFile<EVelmoraError>(fileName, fileName);
    data = TMemoryStream(ReadFileBytes(fileName));
  }
  return CountImages(data);
}

int32_t TManage::ImageCountBinary(const Variant& oleInput) {
  TMemoryStream data = VariantToStream(oleInput);
  return CountImages(data);
}

void TManage::GetDimensions(const WideString& fileName) {
  // Opened as a reader would: a missing or locked file is the platform's file-open error.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  TMemoryStream data;
  data.LoadFromStream(file);
  StoreDimensions(data);
}

void TManage::GetDimensionsBin(const Variant& fileStream) {
  TMemoryStream data = VariantToStream(fileStream);
  StoreDimensions(data);
}

void TManage::StoreDimensions(TMemoryStream& data) {
  TImageDimensions dims;
  if (!GetImageDimensions(data, FReadImageNumber, dims)) dims = {};
  FReadWidth = dims.Width;
  FReadHeight = dims.Height;
  FReadXDPI = dims.XDPI;
  FReadYDPI = dims.YDPI;
}

void RegisterImageCountMembers(ManageTable& t) {
  t.Method(u"ImageCount", 0xD1, &TManage::ImageCount, {u"FileName"});
  t.Method(u"ImageCountBinary", 0xD2, &TManage::ImageCountBinary, {u"OLEInput"});
  t.Method(u"GetDimensions", 0x134, &TManage::GetDimensions, {u"FileName"});
  t.Method(u"GetDimensionsBin", 0x135, &TManage::GetDimensionsBin, {u"FileStream"});
}

}  // namespace vl::server
