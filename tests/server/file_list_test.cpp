// The FileList collection: listing, order, indexing and enumeration.
#include "server/file_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include "platform/core/files.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using Names = std::vector<WideString>;

// A folder "pics" of four files whose times give: B.JPG oldest, a.jpg and c.png one stamp (set
// a second apart within one 2-second step), .hidden newest; and a folder that never shows.
struct Pictures {
  // Declared before `folder`, whose initializer calls dir.file: members are built in declaration
  // order, so moving it below would build the path from an unmade directory.
  vltest::TempDir dir;
  std::string folder = dir.file("pics");
  Pictures() {
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/sub.d").c_str(), 0755);
    const time_t base = 1700000000;  // an even second
    const std::pair<const char*, time_t> files[] = {
        {"a.jpg", base + 10}, {"B.JPG", base}, {"c.png", base + 11}, {".hidden", base + 100}};
    for (const auto& [name, when] : files) {
      const std::string path = folder + "/" + name;
      vltest::WriteBytes(path, {1, 2, 3});
      // Access and modification time are both set to `when`, so whichever one the listing sorts by
      // gives the order the tests expect.
      const struct timespec times[2] = {{when, 0}, {when, 0}};
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
  WideString Dir(const char* suffix = "") const { return W(folder + suffix); }
};

TEST(FileListing, PatternAndOrder) {
  Pictures p;
  // Names compare without case: B.JPG falls between a.jpg and c.png, and the leading dot of
  // .hidden sorts first.
  const Names byName = {u".hidden", u"a.jpg", u"B.JPG", u"c.png"};
  const struct {
    const char* suffix;
    TOleEnum sort;
    Names expected;
  } cases[] = {
      {"", stNameAsc, byName},
      {"/", stNameAsc, byName},
      {"\\", stNameAsc, byName},
      {"/*", stNameAsc, byName},
      {"/*.jpg", stNameAsc, {u"a.jpg", u"B.JPG"}},
      {"/?.png", stNameAsc, {u"c.png"}},
      {"/*.gif", stNameAsc, {}},
      {"", stNameDesc, {u"c.png", u"B.JPG", u"a.jpg", u".hidden"}},
      {"", stDateAsc, {u"B.JPG", u"a.jpg", u"c.png", u".hidden"}},
      {"", stDateDesc, {u".hidden", u"a.jpg", u"c.png", u"B.JPG"}},  // equal stamps keep search order
      {"", 7, {}},
      {"/missing", stNameAsc, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListFiles(p.Dir(c.suffix), c.sort), c.expected) << c.suffix << " " << c.sort;
  // An empty name lists nothing.
  EXPECT_EQ(ListFiles(u"", stNameAsc), Names{});
}

using FileListMembers = vltest::ManageFixture;

// Reads Count as a 32-bit integer.
int32_t Count(com::IDispatch* list) { return vltest::Get(list, u"Count").value.get().i4; }

TEST_F(FileListMembers, DirNameFillsTheOneCollectionInTheOrderSetBefore) {
  Pictures p;
  const vltest::CallResult first = get(u"FileList");
  ASSERT_EQ(first.value.type(), com::VT_DISPATCH);
  com::IDispatch* list = first.value.get().dispatch;
  EXPECT_EQ(Count(list), 0);

  // The sort has to be put before DirName, because the listing is sorted when DirName is set.
  put(u"DirSortType", Variant::Int32(stDateDesc));
  put(u"DirName", Variant::String(p.Dir()));
  EXPECT_EQ(vltest::Text(get(u"DirName").value), p.Dir());
  EXPECT_EQ(get(u"FileList").value.get().dispatch, list);  // the same collection every time
  EXPECT_EQ(Count(list), 4);
  // Date descending: .hidden, the newest, comes first and B.JPG, the oldest, last.
  EXPECT_EQ(vltest::Text(vltest::Get(list, u"Item", {Variant::Int32(0)}).value), u".hidden");
  EXPECT_EQ(vltest::Text(vltest::Get(list, u"Item", {Variant::Int32(3)}).value), u"B.JPG");
  // Both -1 and Count (4) are outside the list, yet Item answers S_OK with an empty string rather
  // than an error.
  for (int32_t outside : {-1, 4}) {
    const vltest::CallResult r = vltest::Get(list, u"Item", {Variant::Int32(outside)});
    EXPECT_EQ(r.hr, com::S_OK);
    EXPECT_EQ(r.value.type(), com::VT_BSTR);
    EXPECT_EQ(vltest::Text(r.value), u"");
  }
  put(u"DirSortType", Variant::Int32(stNameAsc));  // applies at the next DirName only
  EXPECT_EQ(vltest::Text(vltest::Get(list, u"Item", {Variant::Int32(0)}).value), u".hidden");
  // SortMethod still gives the sort the current listing used, not the stNameAsc just put on
  // DirSortType.
  EXPECT_EQ(vltest::Text(vltest::Get(list, u"SortMethod").value), u"3");
  ASSERT_EQ(vltest::Put(list, u"SortMethod", Variant::Int32(stNameDesc)).hr, com::S_OK);
  // SetFileList relists at once with the collection's own sort: of a.jpg and B.JPG, name
  // descending puts B.JPG first.
  ASSERT_EQ(vltest::Method(list, u"SetFileList", {Variant::String(p.Dir("/*.jpg"))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(vltest::Get(list, u"Item", {Variant::Int32(0)}).value), u"B.JPG");
}

// The names an enumerator hands out from its position to the end.
Names Drain(com::IEnumVARIANT* e) {
  Names names;
  com::VARIANT item;
  uint32_t fetched = 0;
  // Fetches one item at a time until Next stops answering S_OK; each string is adopted so that its
  // memory is freed.
  while (e->Next(1, &item, &fetched) == com::S_OK) {
    names.push_back(vltest::Text(com::Variant::Adopt(item)));
    EXPECT_EQ(fetched, 1u);
  }
  // Holds the count from the call that ended the loop, which must be zero.
  EXPECT_EQ(fetched, 0u);
  return names;
}

// The NewEnum property comes back as an IUnknown; the query for IEnumVARIANT leaves the pointer
// empty if the type is wrong, which the callers assert against.
com::ComPtr<com::IEnumVARIANT> NewEnum(com::IDispatch* list) {
  const vltest::CallResult r = vltest::Call(list, u"NewEnum", com::DISPATCH_PROPERTYGET);
  EXPECT_EQ(r.value.type(), com::VT_UNKNOWN);
  com::ComPtr<com::IEnumVARIANT> e;
  if (r.value.type() == com::VT_UNKNOWN) r.value.get().unknown->QueryInterface(com::IEnumVARIANT::kIid, e.outVoid());
  return e;
}

TEST_F(FileListMembers, EveryEnumerationStartsAtTheFirstFile) {
  Pictures p;
  put(u"DirName", Variant::String(p.Dir("/*.jpg")));
  com::IDispatch* list = get(u"FileList").value.get().dispatch;
  const Names all = {u"a.jpg", u"B.JPG"};
  const auto first = NewEnum(list);
  ASSERT_TRUE(first);
  EXPECT_EQ(Drain(first.get()), all);
  const auto second = NewEnum(list);
  EXPECT_EQ(Drain(second.get()), all);

  // Clone copies the list and the position; a new listing leaves a running walk alone.
  const auto third = NewEnum(list);
  com::VARIANT item;
  // Moves past a.jpg, so the clone made next starts at B.JPG.
  ASSERT_EQ(third->Next(1, &item, nullptr), com::S_OK);
  com::Variant::Adopt(item);
  com::ComPtr<com::IEnumVARIANT> clone;
  ASSERT_EQ(third->Clone(clone.out()), com::S_OK);
  // Relisting a missing folder empties the collection, but the walks already begun keep their own
  // copy.
  put(u"DirName", Variant::String(p.Dir("/missing")));
  EXPECT_EQ(Drain(clone.get()), Names{u"B.JPG"});
  EXPECT_EQ(third->Reset(), com::S_OK);
  // Reset goes back to the start of this enumerator's own copy, so it still yields both names.
  EXPECT_EQ(Drain(third.get()), all);
  EXPECT_EQ(Drain(NewEnum(list).get()), Names{});
}

TEST_F(FileListMembers, StepsOfAnEnumerator) {
  Pictures p;
  put(u"DirName", Variant::String(p.Dir()));
  com::IDispatch* list = get(u"FileList").value.get().dispatch;
  const auto e = NewEnum(list);
  com::VARIANT items[3];
  // Starts at 9 so the check can show that Next overwrote it.
  uint32_t fetched = 9;
  // In name order the first three are .hidden, a.jpg and B.JPG.
  ASSERT_EQ(e->Next(3, items, &fetched), com::S_OK);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(vltest::Text(com::Variant::Adopt(items[2])), u"B.JPG");
  com::Variant::Adopt(items[0]);
  com::Variant::Adopt(items[1]);
  // Asks for three when only c.png is left: the answer is S_FALSE with a count of 1.
  EXPECT_EQ(e->Next(3, items, &fetched), com::S_FALSE);  // one was left
  EXPECT_EQ(fetched, 1u);
  com::Variant::Adopt(items[0]);
  EXPECT_EQ(e->Reset(), com::S_OK);
  // Skipping exactly to the end answers S_OK; any further step answers S_FALSE.
  EXPECT_EQ(e->Skip(4), com::S_OK);
  EXPECT_EQ(e->Skip(1), com::S_FALSE);
  EXPECT_EQ(e->Reset(), com::S_OK);
  // A skip that goes past the end stops at the end, so nothing is left to drain.
  EXPECT_EQ(e->Skip(9), com::S_FALSE);  // to the end
  EXPECT_EQ(Drain(e.get()), Names{});

  // The collection answers the enumerator interface with a position of its own.
  com::ComPtr<com::IEnumVARIANT> own;
  ASSERT_EQ(list->QueryInterface(com::IEnumVARIANT::kIid, own.outVoid()), com::S_OK);
  // After three names only c.png is left; the collection keeps its position, so a second drain is
  // empty until Reset.
  EXPECT_EQ(own->Skip(3), com::S_OK);
  EXPECT_EQ(Drain(own.get()), Names{u"c.png"});
  EXPECT_EQ(Drain(own.get()), Names{});
  EXPECT_EQ(own->Reset(), com::S_OK);
  EXPECT_EQ(Drain(own.get()).size(), 4u);
}

}  // namespace
}  // namespace vl::server
