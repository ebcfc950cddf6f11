// The IPTC Core values that the IPTC record and the XMP record both hold, copied one way or the
// other: the one table of pairs every container's reader uses after it has read both records.
#pragma once

#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"

namespace vl {

// The XMP text, list or date that mirrors an IPTC field (whichever way the copies below take
// it), or nullptr for a field that only the IPTC record holds.
WideString TXMP::*MirroredXMPText(WideString TFileInfo::*field);
TStringList TXMP::*MirroredXMPList(TStringList TFileInfo::*list);
TDateTime TXMP::*MirroredXMPDate(TDateTime TFileInfo::*field);

// What a script's put of an IPTC field does, for the object and the general-purpose bitmap alike:
// the value is stored whole, the record marked for writing, and the XMP property that mirrors the
// field (if any) given the same value.
void StoreIPTCText(TFileInfo& fileInfo, TXMP& xmp, WideString TFileInfo::*field, const WideString& value);
void StoreIPTCDate(TFileInfo& fileInfo, TXMP& xmp, TDateTime TFileInfo::*field, TDateTime value);

// Each non-empty mirrored XMP text and list over the IPTC field it mirrors (the country name
// included), and the date created and the urgency when set: a value the source lacks never
// wipes the target's. The IPTC fields take the whole values, and their datasets are written
// whole, as a script's values are: XMP sets no length, and IIM's lengths would cut a caption, a
// name or a code the file holds. An urgency above 9, which no IIM dataset holds, is not copied.
void CopyXMPValuesToFileInfo(const TXMP& xmp, TFileInfo& fileInfo);
// Each non-empty mirrored IPTC text and list over its XMP property (not the country name), and
// the date created and the urgency when set. The marked state is left to the caller.
void CopyFileInfoValuesToXMP(const TFileInfo& fileInfo, TXMP& xmp);

// The copies the JPEG classes make: the XMP values when the XMP record has any; the IPTC values
// when the IPTC record has any, the copyright flag setting the XMP marked state.
void CopyXMPToFileInfo(const TXMP& xmp, TFileInfo& fileInfo);
void CopyFileInfoToXMP(const TFileInfo& fileInfo, TXMP& xmp);

}  // namespace vl
