// The metadata half of a JPEG image class, the same in both libraries: the records a read fills
// and a save writes, the switches that steer them, and what works on the records alone. Each
// JPEG class derives from it beside its graphic base and keeps the coding of its own.
#pragma once

#include "metadata/exif.h"
#include "metadata/exif_thumbnail.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/metadata_assembly.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/rmeta.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl::jpeg {

// What the caller sets on a JPEG image before a read or a write, in both JPEG classes: a setting
// added here reaches every road without another line.
struct TJPEGSettings {
  bool KeepICCProfile = false;  // read the APP2 profile chunks, and write them
  bool KeepXMP = true;          // write the XMP packet
  bool KeepThumbnail = false;   // give a saved file a new EXIF thumbnail; keep the old one in a rewrite
  bool XMPPriority = true;      // after a read, XMP values replace the IPTC values they mirror
};

class TJpegRecords : public TJPEGSettings {
 public:
  // The records. Reading fills them; saving writes them.
  TFileInfo FileInfo;
  TExif Exif;
  TICCProfile ICCProfile;
  TXMP XMP;
  // The segments no record holds (a camera's FlashPix or maker segments, comments): read with
  // the image and saved after the records' segments.
  jpeg::CarriedSegments CarriedSegments;
  const TRMETA& RMETA() const { return FRMETA; }
  TEXIFThumbnail& EXIFThumbnail() { return FEXIFThumbnail; }

  // The switches, set before reading or writing, as one value; each is also a field of the
  // class (jpeg.KeepXMP).
  TJPEGSettings& Settings() { return *this; }
  const TJPEGSettings& Settings() const { return *this; }
  bool HasThumbnail = false;  // an EXIF thumbnail is to be written (set by the writer)

  // The IPTC Core values both records hold, copied one way or the other.
  void CopyXMPToFileInfo();
  void CopyFileInfoToXMP();

  // Side files: a name whose extension is ".xmp" (any case) holds an XMP packet, any other the
  // FFO stream of the IPTC record. (Loading is each class's: its missing-file error is its own.)
  void SaveMetaDataToFile(const WideString& fileName) const;

  // Cut whatever follows the end of the image, unless that would remove more than a fifth of the
  // data. The stream is read from its position and left at position 0; the file is written back
  // (through a temporary file) also when nothing was cut.
  static void DeleteTrailingData(const WideString& fileName);
  static void DeleteTrailingDataStream(TMemoryStream& jpgStream);

 protected:
  TJpegRecords();
  ~TJpegRecords();
  TJpegRecords(const TJpegRecords&) = delete;
  TJpegRecords& operator=(const TJpegRecords&) = delete;

  // What an assign from another JPEG object takes: the EXIF, IPTC, ICC and XMP records, the
  // carried segments and KeepThumbnail.
  void AssignRecords(const TJpegRecords& source);
  // The records given, for a save or a rewrite, with what this object's switches let through:
  // the XMP packet under KeepXMP, and this object's profile under KeepICCProfile.
  WrittenRecords Written(const TFileInfo& fileInfo, TExif& exif, const TXMP& xmp, TEXIFThumbnail& thumbnail,
                         bool& hasThumbnail) const;

  TRMETA FRMETA;
  TEXIFThumbnail FEXIFThumbnail;
};

}  // namespace vl::jpeg
