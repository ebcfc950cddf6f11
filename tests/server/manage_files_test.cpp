// The file-system and utility members.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/core/files.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using FileMembers = vltest::ManageFixture;

// Content reads the file as raw bytes, so line endings such as CR LF and UTF-8 sequences are
// compared exactly.
std::string Content(const std::string& path) {
  const auto b = vltest::ReadBytes(path);
  return std::string(b.begin(), b.end());
}
// Write replaces the whole file with the bytes of text.
void Write(const std::string& path, const std::string& text) { vltest::WriteBytes(path, {text.begin(), text.end()}); }

// Worked cases: ParentDir of "C:\a\b\" and of "C:\a\b" are both "C:\a\", and "C:\" stays "C:\".
// "\srv" and "name" come back unchanged. GetExtension takes only the last dot of the file-name
// part, so "b.tar.gz" gives ".gz" and "C:\a.dir\b" gives "". A bare ".htaccess" gives "", yet
// "/srv/.htaccess" gives ".htaccess".
TEST_F(FileMembers, PathParts) {
  const struct {
    const char16_t* member;
    const char16_t* path;
    const char16_t* result;
  } cases[] = {
      {u"ParentDir", u"C:\\a\\b\\", u"C:\\a\\"}, {u"ParentDir", u"C:\\a\\b", u"C:\\a\\"},
      {u"ParentDir", u"C:\\a", u"C:\\"},          {u"ParentDir", u"C:\\", u"C:\\"},
      {u"ParentDir", u"", u""},                   {u"ParentDir", u"/srv/www/img/", u"/srv/www/"},
      {u"ParentDir", u"/srv", u"/"},              {u"ParentDir", u"\\srv", u"\\srv"},
      {u"ParentDir", u"name", u"name"},           {u"GetFileName", u"C:\\a\\b.txt", u"b.txt"},
      {u"GetFileName", u"b.txt", u"b.txt"},       {u"GetFileName", u"C:b.txt", u"b.txt"},
      {u"GetFileName", u"/srv/www/b.txt", u"b.txt"}, {u"GetExtension", u"C:\\a\\b.txt", u".txt"},
      {u"GetExtension", u"C:\\a.dir\\b", u""},    {u"GetExtension", u"/srv/a.dir/b", u""},
      {u"GetExtension", u".htaccess", u""},       {u"GetExtension", u"/srv/.htaccess", u".htaccess"},
      {u"GetExtension", u"b.tar.gz", u".gz"},
  };
  for (const auto& c : cases) {
    // ParentDir is read as a property taking the path as its argument, while the other two members
    // are methods, so each case chooses get or call.
    const bool isGet = std::u16string_view(c.member) == u"ParentDir";
    const vltest::CallResult r = isGet ? get(c.member, {Variant::String(c.path)}) : call(c.member, {Variant::String(c.path)});
    ASSERT_EQ(r.hr, com::S_OK) << U8(c.member);
    EXPECT_EQ(vltest::Text(r.value), c.result) << U8(c.member) << " " << U8(c.path);
  }
}

TEST_F(FileMembers, CopyRenameDeleteReportNothingWhenRefused) {
  vltest::TempDir dir;
  const std::string a = dir.file("a.txt"), b = dir.file("b.txt"), c = dir.file("c.txt");
  Write(a, "A");
  Write(b, "B");
  // file turns a UTF-8 path into a string argument by way of W.
  auto file = [](const std::string& s) { return Variant::String(W(s)); };

  EXPECT_EQ(vltest::Text(get(u"FileExists", {file(a)}).value), u"True");
  // A directory does not count as a file.
  EXPECT_EQ(vltest::Text(get(u"FileExists", {file(dir.path().string())}).value), u"False");
  EXPECT_EQ(vltest::Text(get(u"FileExists", {file(c)}).value), u"False");

  // Copy overwrites; a copy that cannot be written, or of nothing, does nothing.
  EXPECT_EQ(call(u"Copy", {file(a), file(b)}).hr, com::S_OK);
  EXPECT_EQ(Content(b), "A");
  // A copy into a folder that does not exist, and a copy of the missing c, both still return S_OK;
  // the next check shows the second one made no file.
  EXPECT_EQ(call(u"Copy", {file(a), file(dir.file("missing/x.txt"))}).hr, com::S_OK);
  EXPECT_EQ(call(u"Copy", {file(c), file(dir.file("d.txt"))}).hr, com::S_OK);
  EXPECT_FALSE(FileExists(W(dir.file("d.txt"))));

  // Rename onto an existing file leaves both files as they were.
  Write(b, "B");
  // Rename refuses to replace b: it returns S_OK and both contents stay as they were. Renaming
  // onto the free name c does move the file.
  EXPECT_EQ(call(u"Rename", {file(a), file(b)}).hr, com::S_OK);
  EXPECT_EQ(Content(a), "A");
  EXPECT_EQ(Content(b), "B");
  EXPECT_EQ(call(u"Rename", {file(a), file(c)}).hr, com::S_OK);
  EXPECT_FALSE(FileExists(W(a)));
  EXPECT_EQ(Content(c), "A");

  ::mkdir(dir.file("sub").c_str(), 0755);
  // c is a file, sub an empty directory and nothing never existed. Delete returns S_OK for all
  // three, but only the file is removed.
  for (const std::string& gone : {c, dir.file("sub"), dir.file("nothing")})
    EXPECT_EQ(call(u"Delete", {file(gone)}).hr, com::S_OK);
  EXPECT_FALSE(FileExists(W(c)));
  EXPECT_TRUE(DirectoryExists(W(dir.file("sub"))));
}

// UTF-8, the system's code page here: no character is lost.
TEST_F(FileMembers, AppendToFileWritesUtf8LinesAndReportsFailuresWithTheFile) {
  vltest::TempDir dir;
  const std::string log = dir.file("log.txt");
  // Each call writes its text as UTF-8 followed by CR LF. The empty text still adds a line break,
  // which gives the closing "\r\n\r\n".
  EXPECT_EQ(call(u"AppendToFile", {Variant::String(W(log)), Variant::String(u"caf\u00e9")}).hr, com::S_OK);
  EXPECT_EQ(call(u"AppendToFile", {Variant::String(W(log)), Variant::String(u"\u20ac \u4e16\u754c \U0001F600")}).hr,
            com::S_OK);
  EXPECT_EQ(call(u"AppendToFile", {Variant::String(W(log)), Variant::String(u"")}).hr, com::S_OK);
  // U+00E9 C3 A9; U+20AC E2 82 AC; U+4E16 E4 B8 96; U+754C E7 95 8C; U+1F600 F0 9F 98 80.
  EXPECT_EQ(Content(log), "caf\xc3\xa9\r\n\xe2\x82\xac \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80\r\n\r\n");
  // When the folder is missing, the call fails as DISP_E_EXCEPTION, with a description that names
  // the file and adds the system's error text.
  const vltest::CallResult r =
      call(u"AppendToFile", {Variant::String(W(dir.file("no/log.txt"))), Variant::String(u"x")});
  EXPECT_EQ(r.hr, com::DISP_E_EXCEPTION);
  EXPECT_EQ(r.description, u"Cannot create file \"" + W(dir.file("no/log.txt")) + u"\". No such file or directory");
}

TEST_F(FileMembers, DecodeUTF8ReadsTheAnsiBytesOfItsText) {
  // The input characters are turned into code-page bytes, and those bytes are then decoded as
  // UTF-8. A lone E9 is not valid UTF-8, so the result is empty. U+4E16 has no byte in the code
  // page and becomes "?", which then decodes as itself.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"caf\u00c3\u00a9", u"caf\u00e9"},        // the bytes C3 A9 as Windows-1252 text
      {u"\u00e2\u201a\u00ac", u"\u20ac"},        // E2 82 AC
      {u"caf\u00e9", u""},                       // E9 alone is no UTF-8
      {u"\u4e2d", u"?"},                         // not in the code page: its substitute
      {u"", u""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(vltest::Text(call(u"DecodeUTF8", {Variant::String(in)}).value), out) << U8(in);
}

TEST_F(FileMembers, CurrentDirAsksTheServerOfTheRequest) {
  // MapPath of this FakeServer always answers "/srv/www/sub", and CurrentDir returns it with a
  // trailing slash added.
  vltest::FakeServer server(u"/srv/www/sub");
  {
    // The context supplies a Server and no Response. scope makes it the thread's object context
    // until the block ends.
    vltest::FakeContext context(nullptr, &server);
    vl::asp::ScopedObjectContext scope(&context);
    EXPECT_EQ(vltest::Text(get(u"CurrentDir").value), u"/srv/www/sub/");
  }
  // Once the scope has closed there is no object context, so the read fails with
  // CONTEXT_E_NOCONTEXT and the kNoObjectContext message.
  const vltest::CallResult outside = get(u"CurrentDir");
  EXPECT_EQ(outside.scode, com::CONTEXT_E_NOCONTEXT);
  EXPECT_EQ(outside.description, vl::asp::kNoObjectContext);
  // FakeServer starts at one reference, so a count of 1 means every AddRef on the server was
  // matched by a Release.
  EXPECT_EQ(server.refs, 1u);
}

TEST_F(FileMembers, UtilitiesOfTheObject) {
  // GetTickCount is returned as a 4-byte integer, and Debug reads as empty text.
  EXPECT_EQ(get(u"GetTickCount").value.type(), com::VT_I4);
  EXPECT_EQ(vltest::Text(get(u"Debug").value), u"");
}

// A script checks a name's extension, then hands it on: "a.txt\0.jpg" must not reach a.txt,
// which the system would open, as it reads a path only up to a NUL.
TEST_F(FileMembers, EveryMemberThatTakesAPathRefusesAnEmbeddedNul) {
  vltest::TempDir dir;
  const std::string a = dir.file("a.txt");
  Write(a, "A");
  // cut is the existing file's path, then a NUL, then ".jpg".
  const WideString cut = W(a) + WideString(1, u'\0') + u".jpg";
  const WideString other = W(dir.file("b.txt"));
  auto text = [](const WideString& s) { return Variant::String(s); };
  EXPECT_EQ(vltest::Text(get(u"FileExists", {text(cut)}).value), u"False");
  // The "File not found" message quotes the name with its NUL, so ReadFile did not treat the path
  // as just a.txt.
  EXPECT_EQ(call(u"ReadFile", {text(cut)}).description, u"File not found: a.txt" + WideString(1, u'\0') + u".jpg");
  // An image is loaded first, so that WriteFile has something to write.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(), 1)}).hr, com::S_OK);
  EXPECT_EQ(call(u"WriteFile", {text(cut)}).description, u"Cannot create file \"" + cut + u"\". Invalid argument");
  EXPECT_EQ(call(u"AppendToFile", {text(cut), text(u"line")}).description,
            u"Cannot create file \"" + cut + u"\". Invalid argument");
  // Copy and Rename with a NUL in either path return S_OK and do nothing, like the other refused
  // copies and renames.
  EXPECT_EQ(call(u"Copy", {text(cut), text(other)}).hr, com::S_OK);
  EXPECT_EQ(call(u"Copy", {text(W(a)), text(other + WideString(1, u'\0'))}).hr, com::S_OK);
  EXPECT_EQ(call(u"Rename", {text(cut), text(other)}).hr, com::S_OK);
  EXPECT_EQ(call(u"Rename", {text(W(a)), text(other + WideString(1, u'\0'))}).hr, com::S_OK);
  EXPECT_EQ(call(u"Delete", {text(cut)}).hr, com::S_OK);
  // A NUL between the folder and its pattern yields an empty file list.
  put(u"DirName", text(W(dir.path().string()) + WideString(1, u'\0') + u"/*.txt"));
  EXPECT_EQ(vltest::Get(get(u"FileList").value.get().dispatch, u"Count").value.get().i4, 0);
  // Nothing reached a.txt, and nothing else was made.
  EXPECT_EQ(Content(a), "A");
  // The folder holds only its one entry, a.txt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace vl::server
