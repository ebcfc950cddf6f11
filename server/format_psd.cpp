// PSD on the object's roads: the common reader's branch with the records (the ICC profile under
// KeepICCProfile), resolution and colour space the file carries, the encoder with copies of the
// object's records and its resolution, ReadMetaData's branch and PSDData.
#include "documents/psd/psd_image.h"
#include "formats/reading.h"
#include "server/dispids.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadPsd(TManage& m, TMemoryStream& stream) {
  TPSDImage psd;
  Configure(psd, ReadingSettings(m));
  psd.LoadFromBytes(stream.Span());
  m.bmpMemory.Replace(std::move(psd.Bitmap()));
  TakeReadResult(m, ResultOf(psd));
}

void WritePsd(TManage& m, TStream& out, EncodeRoad) {
  m.DropStalePreviews();
  TPSDImage psd;
  // The encoder reads the current image where it is, without a copy.
  psd.AssignBorrowed(*m.bmpMemory);
  psd.FileInfo.Assign(*m.FFileInfo);
  psd.Exif.Assign(*m.FExif);
  psd.ICCProfile.Assign(*m.FICCProfile);
  psd.KeepICCProfile = m.FKeepICCProfile;
  if (m.FKeepXMP) {
    psd.KeepXMP = true;
    psd.XMP.Assign(*m.FXMP);
  }
  psd.XDPI = m.FDPI;
  psd.YDPI = m.WrittenYDPI();
  psd.SaveToStream(out);
}

// ReadMetaData: the IPTC, EXIF and XMP records and the header's size; nothing after the image
// resources is read, and the object keeps its resolution and profile. A file that fails leaves
// every record as it was.
void ReadPsdFileMetadata(TManage& m, TMemoryStream& stream) {
  TPSDImage psd;
  Configure(psd, MetadataReadingSettings(m));
  ReadingMetadata([&] { psd.LoadMetaDataFromBytes(stream.Span()); });
  TakeFileMetadata(m, {&psd.FileInfo, &psd.Exif, &psd.XMP, std::nullopt, psd.Width, psd.Height});
}

}  // namespace

const FormatCodec kPsdCodec{ReadPsd, WritePsd, nullptr, ReadPsdFileMetadata};

void RegisterPsdMembers(ManageTable& t) {
  t.Get(u"PSDData", dispid::PSDData, [](TManage& m) { return m.FormatData(gfPSD); });
}

}  // namespace vl::server
