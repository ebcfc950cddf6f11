// The input road: every member that brings an image into the object ends in the common reader.
#include <algorithm>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// The object's image and records as a read leaves them before the decoder runs, and after any
// failure of the decoder.
void EmptyImageAndRecords(TManage& m) {
  m.bmpMemory.ReplaceAll(TBitmap());
  m.FWasCMYK = false;
  m.FFileInfo->Clear();
  m.FExif->Clear();
  m.FXMP->Clear();
  m.FICCProfile->Clear();
  m.FRMETA->Clear();
  m.FCarriedSegments.clear();
  m.FPreviewedEdits.reset();
  m.FPNGChunks.Clear();
  m.FJpegApproxQuality = 0;
  m.FJpegApproxQualityError = 0;
  m.HasSelection = false;
  m.FGIFLoopDecider.ImageReplaced();
}

// The common reader; typeName nullptr: no type check.
void ReadImage(TManage& m, TMemoryStream& stream, const WideString* typeName) {
  enforce<EInvalidFormat>(stream.Size() > 0, msg::kEmptyInput);
  EmptyImageAndRecords(m);
  m.FFileSize = int32_t(std::min<int64_t>(stream.Size(), std::numeric_limits<int32_t>::max()));
  try {
    stream.SetPosition(0);
    const ImageFormat* format = DetectImageType(stream.ReadByte());
    stream.SetPosition(0);
    m.FOriginalImageType = format ? format->Code : gfNone;
    // The frames of the last GIF read are kept only while GIFs are read.
    if (m.FOriginalImageType != gfGIF) m.FGifReading.reset();
    enforce<EVelmoraError>(format != nullptr, msg::kInvalidFileType);
    if (typeName && !m.FIgnoreInputFileType) {
      WideString text = StripLeadingDot(Trim(*typeName));
      if (format->Code == gfPCX) text = LowerCase(text);
      enforce<EVelmoraError>(format->Accepts(text, false), msg::kInvalidFileType);
    }
    const FormatCodec& codec = CodecOf(*format);
    if (!codec.Read) format->Unreadable();
    codec.Read(m, stream);
    m.FXDPIAsRead = m.FDPI;
    m.UpdateColourDepth();
    m.NotePreviews();
  } catch (...) {
    EmptyImageAndRecords(m);
    throw;
  }
}

}  // namespace

void TManage::ReadImageStream(TMemoryStream& stream, const WideString& typeName) { ReadImage(*this, stream, &typeName); }

void TManage::ReadImageStreamUnchecked(TMemoryStream& stream) { ReadImage(*this, stream, nullptr); }

void TManage::ReadImageVariant(const Variant& data, const WideString& typeName) {
  TMemoryStream stream = VariantToStream(data);
  ReadImageStream(stream, typeName);
}

void TManage::ReadFile(const WideString& path) {
  const WideString name = Trim(path);
  RequireExistingFile<EVelmoraError>(name, ExtractFileName(path));
  TMemoryStream stream(ReadFileBytes(name));
  ReadImageStream(stream, LowerCase(ExtractFileExt(name)));
}

void TManage::ReadStream(const WideString& imgType, const Variant& fileData) { ReadImageVariant(fileData, imgType); }

void TManage::ReadData(const WideString& imgType, const Variant& imgData) { ReadImageVariant(imgData, imgType); }

void TManage::ReadVariant(const Variant& fileData) {
  TMemoryStream stream = VariantToStream(fileData);
  ReadImageStreamUnchecked(stream);
}

}  // namespace vl::server
