// A large image handed to the script and to the response: the byte array, Base64 text,
// Response.BinaryWrite of an array and StreamToBrowser hold every byte, in order, wherever the
// bytes are kept on the way (a block taken over, a buffered body held in a temporary file).
// A 1500 x 1000 24-bit image of one colour is 54 + 4500 x 1000 = 4,500,054 bytes of BMP: a
// header of 14 and 40 bytes, rows of 4500 bytes (no padding), each pixel blue, green, red.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/registered_host_test.h"

namespace {

using HostLargeOutput = vltest::RegisteredHostTest;

constexpr size_t kBmpSize = 4500054;
constexpr const char* kNewImage = "m.NewImage(1500, 1000, '3060A0');\n";

// Every pixel of the BMP at `at` is 0x3060A0, and the header says its size and its offset.
void ExpectBmpAt(const std::string& bytes, size_t at) {
  ASSERT_GE(bytes.size(), at + kBmpSize);
  EXPECT_EQ(bytes.substr(at, 2), "BM");
  const auto u32 = [&](size_t i) {
    return uint32_t(uint8_t(bytes[at + i])) | uint32_t(uint8_t(bytes[at + i + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + i + 2])) << 16 | uint32_t(uint8_t(bytes[at + i + 3])) << 24;
  };
  EXPECT_EQ(u32(2), kBmpSize);
  EXPECT_EQ(u32(10), 54u);
  for (size_t p = at + 54; p < at + kBmpSize; p += 3) {
    if (uint8_t(bytes[p]) != 0xA0 || uint8_t(bytes[p + 1]) != 0x60 || uint8_t(bytes[p + 2]) != 0x30) {
      ADD_FAILURE() << "pixel byte " << p - at - 54 << " differs";
      return;
    }
  }
}

TEST_F(HostLargeOutput, TheArrayTheScriptHoldsIsWholeAndStaysSo) {
  // The array is filled from the block the encoder wrote, whose pages go back as it is copied;
  // later calls (another encoding, a read of the array itself) leave it as it was.
  const auto run = fx.Script(Create() + kNewImage + R"(
var d = m.BMPData;
var e = m.BMPData;
m.ReadVariant(d);
m.Resize(10, 10);
var f = m.BMPData;
var out = [d.length, m.Width, f.length];
[0, 1, 54, 55, 56, d.length - 3, d.length - 2, d.length - 1].forEach(function (i) { out.push(d[i]); });
var same = d.length == e.length;
for (var i = 0; i < d.length && same; i += 997) same = d[i] == e[i];
out.push(same);
WScript.Echo(out.join(' '));
)");
  ASSERT_EQ(run.status, 0) << run.err;
  // A 10 x 10 image: rows of 30 bytes padded to 32.
  EXPECT_EQ(run.out, std::to_string(kBmpSize) + " 10 " + std::to_string(54 + 32 * 10) + " 66 77 160 96 48 160 96 48 true\n");
}

TEST_F(HostLargeOutput, TheResponseHoldsEveryByteInOrder) {
  // Small pieces before and after, so that the body passes from memory into its temporary file
  // in the middle.
  const std::string script = Create() + kNewImage + R"(
Response.BinaryWrite(new Uint8Array([1, 2, 3]));
Response.BinaryWrite(m.BMPData);
var a = new Uint8Array(5);
for (var i = 0; i < 5; i++) a[i] = 250 + i;
Response.BinaryWrite(a);
m.StreamToBrowser('bmp');
WScript.Echo(Array.prototype.join.call(a, ' '));
)";
  const auto run = fx.Script(script, "--out body.bin");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "250 251 252 253 254\n");
  const std::vector<uint8_t> file = vltest::ReadBytes(fx.dir().file("body.bin"));
  const std::string body(file.begin(), file.end());
  ASSERT_EQ(body.size(), 3 + kBmpSize + 5 + kBmpSize);
  EXPECT_EQ(body.substr(0, 3), "\x01\x02\x03");
  ExpectBmpAt(body, 3);
  EXPECT_EQ(body.substr(3 + kBmpSize, 5), "\xFA\xFB\xFC\xFD\xFE");
  ExpectBmpAt(body, 3 + kBmpSize + 5);
}

TEST_F(HostLargeOutput, AsACgiProgramTheBufferedBodyFollowsItsLength) {
  const auto run = fx.Script(Create() + kNewImage + "m.StreamToBrowser('bmp');\n", "", "", "GATEWAY_INTERFACE=CGI/1.1");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string head = "Status: 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(kBmpSize) + "\r\n\r\n";
  ASSERT_EQ(run.out.substr(0, head.size()), head);
  EXPECT_EQ(run.out.size(), head.size() + kBmpSize);
  ExpectBmpAt(run.out, head.size());
}

TEST_F(HostLargeOutput, Base64TextOfALargeImageReadsBack) {
  // 4,500,054 bytes: 1,500,018 groups of 4 characters, and a CR LF after each of the 78,948
  // whole lines of 57 bytes (18 bytes, 24 characters, end the text).
  const auto run = fx.Script(Create() + kNewImage + R"(
var text = m.Base64Out('bmp');
m.NewImage(2, 2, 'FFFFFF');
m.Base64In(text);
WScript.Echo(text.length, JSON.stringify(text.substr(0, 4) + text.substr(76, 2)), text.substr(text.length - 26, 2) == '\r\n',
             text.charAt(text.length - 1) != '\n', m.Width, m.Height);
)");
  ASSERT_EQ(run.status, 0) << run.err;
  // "Qk1W": "BM" and the low byte of the size (0x56).
  EXPECT_EQ(run.out, "6157968 \"Qk1W\\r\\n\" true true 1500 1000\n");
}

}  // namespace
