// PNG on the object's roads: the common reader's branch with the transparency, background,
// resolution, records, ICC profile, texts and other chunks it carries, the encoder with the
// object's transparency settings and copies of its records, and ReadMetaData's branch; PNGData.
#include "codecs/png/png_image.h"
#include "formats/format_png.h"
#include "formats/reading.h"
#include "server/dispids.h"
#include "server/format_codecs.h"
#include "server/format_png_text.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadPng(TManage& m, TMemoryStream& stream) {
  TvlPNGImage png;
  Configure(png, ReadingSettings(m));
  png.LoadFromStream(stream);
  const TAlpha& alpha = png.Alpha();
  m.bmpMemory.TakeRead(std::move(png.Bitmap()), alpha);
  m.bmpMemory.TakeReadColour(HasSingleTransparentColour(alpha), alpha.SingleTransColour());
  if (alpha.TransparencyType() == ttPalette) m.bmpMemory.TakeReadPaletteAlpha(alpha);
  m.FHasBackground = png.HasBackground;
  m.FBackgroundColour = png.BackgroundColour;
  TakeReadResult(m, ResultOf(png));
  m.FPNGChunks = std::move(png.Carried);
  TakePngTexts(m, png);
}

void WritePng(TManage& m, TStream& out, EncodeRoad) {
  m.DropStalePreviews();
  TvlPNGImage png;
  // The writer reads the current image where it is, without a copy.
  png.AssignBorrowed(*m.bmpMemory);
  // The transparency is the image's one answer, as the GIF writes it.
  m.bmpMemory.StoreTransparency(png.Alpha());
  png.SetXDPI(m.FDPI);
  png.SetYDPI(m.WrittenYDPI());
  if (m.FKeepXMP) {
    png.KeepXMP = true;
    png.XMP.Assign(*m.FXMP);
  }
  png.Exif.Assign(*m.FExif);
  png.ICCProfile.Assign(*m.FICCProfile);
  png.KeepICCProfile = m.FKeepICCProfile;
  png.Carried = m.FPNGChunks;
  if (m.HasPNGText()) {
    for (const PngTextField& f : kPngTextFields) png.*f.Codec = m.*f.Object;
    png.TextCreationTime = m.FPNGCreationTime;
  }
  png.SaveToStream(out);
}

// ReadMetaData: the records, resolution, texts and size of a PNG read in full (its failures reach
// the script as the reader gives them). A PNG carries no IPTC record.
void ReadPngFileMetadata(TManage& m, TMemoryStream& stream) {
  TvlPNGImage png;
  Configure(png, MetadataReadingSettings(m));
  png.LoadFromStream(stream);
  TakeFileMetadata(m, {nullptr, &png.Exif, &png.XMP, std::pair{png.XDPI(), png.YDPI()}, png.Bitmap().Width(),
                       png.Bitmap().Height()});
  TakePngTexts(m, png);
}

}  // namespace

const FormatCodec kPngCodec{ReadPng, WritePng, nullptr, ReadPngFileMetadata};

void RegisterPngMembers(ManageTable& t) {
  t.Get(u"PNGData", dispid::PNGData, [](TManage& m) { return m.FormatData(gfPNG); });
}

}  // namespace vl::server
