// The pictures a file holds of its own pixels, kept while they still show the image.
#include "metadata/jpeg/metadata_segments.h"
#include "server/manage.h"

namespace vl::server {

namespace {

bool HasPreviews(const TManage& m) {
  return m.FFileInfo->HasPreviews() || m.FXMP->HasPreviews() || jpeg::HasPreviewSegments(m.FCarriedSegments);
}

}  // namespace

void TManage::NotePreviews() {
  FPreviewedEdits.reset();
  if (HasPreviews(*this)) FPreviewedEdits = bmpMemory.Edits();
}

void TManage::DropStalePreviews() {
  if (!HasPreviews(*this)) return;
  // Nothing has changed the pixels or their transparency since the read.
  if (FPreviewedEdits && *FPreviewedEdits == bmpMemory.Edits()) return;
  FFileInfo->DropPreviews();
  FXMP->DropPreviews();
  jpeg::DropPreviewSegments(FCarriedSegments);
  FPreviewedEdits.reset();
}

}  // namespace vl::server
