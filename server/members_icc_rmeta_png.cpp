// The ICC profile kept beside the image and the switch that reads and writes it, the RMETA entries
// of the last JPEG read, and the PNG text fields.
#include "server/dispids.h"
#include "server/format_png_text.h"
#include "server/manage.h"
#include "server/metadata_lists.h"

namespace vl::server {

void RegisterIccRmetaPngMembers(ManageTable& t) {
  using com::LongBool;

  t.Field<LongBool>(u"KeepICCProfile", 0xE6, &TManage::FKeepICCProfile);
  t.Get(u"HasICCProfile", 0xE7, [](TManage& m) { return LongBool(m.FICCProfile->HasICCProfile()); });
  t.Method(u"ClearICCProfile", 0xE8, [](TManage& m) { m.FICCProfile->Clear(); });

  t.Get(u"RMetaCount", 0x1DA, [](TManage& m) { return int32_t(m.FRMETA->Count()); });
  t.Get(
      u"RMetaValue", 0x1DB,
      [](TManage& m, int32_t index) {
        CheckListIndex(index, m.FRMETA->Count());
        return m.FRMETA->GetTag(index);
      },
      {u"Index"});

  for (const PngTextField& f : kPngTextFields) t.Field(f.Member, f.Id, f.Object);
  t.Field<com::Date>(u"PNGCreationTime", 0x1E0, &TManage::FPNGCreationTime);
  t.Get(u"HasPNGText", 0x1E7, [](TManage& m) { return LongBool(m.HasPNGText()); });
  t.Method(u"ClearPNGText", 0x1E9, &TManage::ClearPNGText);
}

}  // namespace vl::server
