// The pictures a file holds of its own pixels, kept while they still show the image.
#include "metadata/jpeg/metadata_segments.h"
#include "server/image_fingerprint.h"
#include "server/manage.h"

namespace vl::server {

namespace {

bool HasPreviews(const TManage& m) {
  return m.FFileInfo->HasPreviews() || m.FXMP->HasPreviews() || jpeg::HasPreviewSegments(m.FCarriedSegments);
}

}  // namespace

void TManage::NotePreviews() {
  FPreviewedImage.reset();
  if (HasPreviews(*this)) FPreviewedImage = ImageFingerprint(*bmpMemory);
}

void TManage::DropStalePreviews() {
  if (!HasPreviews(*this)) return;
  if (FPreviewedImage && *FPreviewedImage == ImageFingerprint(*bmpMemory)) return;
  FFileInfo->DropPreviews();
  FXMP->DropPreviews();
  jpeg::DropPreviewSegments(FCarriedSegments);
  FPreviewedImage.reset();
}

}  // namespace vl::server
