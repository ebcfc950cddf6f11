// Reading: a file or bytes of any supported type into the bitmap, the type chosen by the first
// byte, and the decoders of the raster and TIFF rows (the PSD row's is in documents.cpp). Every
// road decodes into a new bitmap and this object is assigned from it only once the decoder is
// done, so a failed read leaves the object as it was and nothing of an earlier image (records,
// transparency, alpha) survives a successful one.
#include <algorithm>

#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "bitmapfiles/nv_file_roads.h"
#include "codecs/gif/gif_image.h"
#include "codecs/jpeg/vl_jpeg.h"
#include "codecs/pcx/pcx_image.h"
#include "codecs/png/png_image.h"
#include "codecs/wbmp/wbmp_image.h"
#include "documents/tiff/tif_image.h"
#include "formats/format_gif.h"
#include "formats/format_png.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"

namespace vl {

namespace {

// The first palette entry of exactly this colour other than `skip`, used by some pixel: what
// makes a GIF's transparent colour ambiguous once the pixels are looked up by colour.
bool OtherIndexUsed(const TBitmap& bitmap, TColor colour, int skip) {
  const TPixelFormat pf = bitmap.PixelFormat();
  if (pf != pf4bit && pf != pf8bit) return false;
  const auto& palette = bitmap.Palette();
  std::array<bool, 256> same{};
  bool any = false;
  for (size_t i = 0; i < palette.size(); ++i) {
    const TRGBQuad& q = palette[i];
    same[i] = int(i) != skip && TColor(q.Red | (q.Green << 8) | (q.Blue << 16)) == colour;
    any = any || same[i];
  }
  if (!any) return false;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      if (same[size_t(GetPixelIndex(row, x, pf))]) return true;
  }
  return false;
}

bool InPalette(const TBitmap& bitmap, TColor colour) {
  for (const TRGBQuad& q : bitmap.Palette())
    if (TColor(q.Red | (q.Green << 8) | (q.Blue << 16)) == colour) return true;
  return false;
}

}  // namespace

ReadSettings TnvFileRoads::SettingsOf(const TnvBitmapFile& settings, const Reading& how) {
  return {.imageNumber = how.readImageNum,
          .useLZW = settings.UseLZW(),
          .keepICCProfile = settings.KeepICCProfile(),
          .xmpPriority = how.xmpPriority,
          .jpegHigherSpeed = how.jpegHigherSpeed};
}

void TnvFileRoads::TakeResolution(TnvBitmapFile& t, const ReadResult& found) {
  t.SetXDPI(found.xdpi);
  t.SetYDPI(found.ydpi);
  if (found.wasCMYK) t.SetWasCMYK(*found.wasCMYK);
}

void TnvFileRoads::TakeRecords(TnvBitmapFile& t, const ReadResult& found) {
  if (found.fileInfo) t.FFileInfo.Assign(*found.fileInfo);
  if (found.exif) t.FExif.Assign(*found.exif);
  if (found.xmp) t.FXMP.Assign(*found.xmp);
  if (found.keepXMP) t.SetKeepXMP(*found.keepXMP);
  if (found.iccProfile) t.FICCProfile.Assign(*found.iccProfile);
}

void TnvFileRoads::DecodeBMP(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile&, const Reading&) {
  t.TBMPImage::LoadFromStream(stream);
}

void TnvFileRoads::DecodeGIF(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings,
                             const Reading& how) {
  // A GIF is read only while UseLZW is set; otherwise both roads say so rather than leave an
  // empty image.
  enforce<EInvalidGraphic>(SettingsOf(settings, how).useLZW, msg::kNvGifNotSupported);
  TvlGIFImage gif;
  gif.LoadFromStream(stream);
  if (gif.Count() == 0) return;
  TGIFFrame& frame = gif.GIFImageList().GetImage(0);
  t.Assign(frame.Bitmap());
  const GifFindings found = FindingsOf(gif, frame);
  t.SetIsTransparent(found.transparent);
  if (!found.transparent) {
    if (how.fromFile) t.SetBGColorField(clWhite);
    return;
  }
  const uint8_t index = found.transparentIndex;
  TColor colour = found.transparentColour;
  if (!how.fromFile) {
    t.SetBGColorField(colour);
    return;
  }
  // Another index of the same colour would take the transparency along: the transparent entry
  // moves to the nearest colour value no entry holds.
  if (OtherIndexUsed(t, colour, index)) {
    const int step = colour < 0x888889 ? 1 : -1;
    while (InPalette(t, colour)) colour = TColor(int64_t(colour) + step);
    t.SetPaletteEntry(index, colour);
  }
  t.SetBGColorField(colour);
  t.SetTransparentIndex(index);
}

void TnvFileRoads::DecodeJPEG(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings,
                              const Reading& how) {
  TvlJpeg jpeg;
  jpeg.SetPixelFormat(jf24Bit);
  Configure(jpeg, SettingsOf(settings, how));
  jpeg.LoadFromBytes(std::vector<uint8_t>(stream.Bytes()));
  t.Assign(jpeg.ReleaseBitmap());
  const ReadResult found = ResultOf(jpeg);
  // The resolution first: the file's own EXIF entries then arrive as the file has them.
  TakeResolution(t, found);
  TakeRecords(t, found);
  t.SetProgressiveJPEG(found.jpeg->progressive);
}

void TnvFileRoads::DecodeTIFF(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings,
                              const Reading& how) {
  TTIFImage page;
  Configure(page, SettingsOf(settings, how));
  page.LoadFromBytes(stream.Span());
  t.Assign(page.Decode());
  const ReadResult found = ResultOf(page);
  // The records first: the page's resolution then goes into its EXIF record's entries.
  TakeRecords(t, found);
  TakeResolution(t, found);
  t.SetCompression(*found.compression == 4 ? cmGroup4 : *found.compression == 32773 ? cmPackBits : cmNone);
}

void TnvFileRoads::DecodePNG(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile&, const Reading& how) {
  TvlPNGImage png;
  png.LoadFromStream(stream);
  t.Assign(png.Bitmap());
  t.Alpha().Assign(png.Alpha());
  if (HasSingleTransparentColour(png.Alpha())) {
    t.SetIsTransparent(true);
    t.SetBGColor(png.Alpha().SingleTransColour());
    if (how.fromFile) t.SetTransparentIndex(png.Alpha().TransparentIndex());
  } else {
    t.SetIsTransparent(false);
    t.SetBGColor(clWhite);
  }
  t.SetBackgroundColor(png.BackgroundColour);
  t.SetHasBackground(png.HasBackground);
  // Of a PNG this road takes the resolution alone, none of the records; so its reader is handed
  // no settings either (a profile would be read for nothing).
  TakeResolution(t, ResultOf(png));
}

void TnvFileRoads::DecodePCX(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile&, const Reading&) {
  TPCXImage pcx;
  pcx.LoadFromStream(stream);
  t.Assign(static_cast<const TBitmap&>(pcx.Bitmap()));
  t.SetXDPI(pcx.XDPI());
  t.SetYDPI(pcx.YDPI());
}

void TnvFileRoads::DecodeWBMP(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile&, const Reading&) {
  TWBMPImage wbmp;
  wbmp.LoadFromStream(stream);
  t.Assign(wbmp.Bitmap());
}

void TnvBitmapFile::LoadAnyFile(const WideString& fileName, int32_t readImageNum, bool jpegHigherSpeed,
                                bool xmpPriority) {
  RequireExistingFile<EFOpenError>(fileName, ExtractFileName(fileName));
  TMemoryStream stream(ReadFileBytes(fileName));
  TnvFileRoads::DecodeInto(*this, stream, {readImageNum, jpegHigherSpeed, xmpPriority, true});
}

void TnvBitmapFile::ReadBinary(TGraphicsFormat, std::span<const uint8_t> input, int32_t readImageNum,
                               bool jpegHigherSpeed, bool xmpPriority) {
  enforce<EInvalidGraphic>(!input.empty(), msg::kNvReadBinaryFailed);
  TMemoryStream stream(input.data(), input.size());
  TnvBitmapFile t;
  t.SetKeepICCProfile(KeepICCProfile());
  try {
    TnvFileRoads::Decode(t, stream, *this, {readImageNum, jpegHigherSpeed, xmpPriority, false});
  } catch (const EInvalidGraphic&) {
    throw EInvalidGraphic(msg::kNvReadBinaryFailed);
  }
  enforce<EInvalidGraphic>(t.Height() > 0, msg::kNvReadBinaryFailed);
  Assign(t);
  InitColorFormat();
}

}  // namespace vl
