// The document formats' branches of the general-purpose bitmap's roads.
#include "imageprocs/files/nv_file_roads.h"

namespace vl {

bool TnvFileRoads::DecodeDocument(TnvBitmapFile&, TMemoryStream&, const TnvBitmapFile&, const Reading&) {
  return false;
}

bool TnvFileRoads::EncodeDocument(TnvBitmapFile&, TGraphicsFormat, TStream&, TJPEGQualityRange, const PDFTexts&) {
  return false;
}

}  // namespace vl
