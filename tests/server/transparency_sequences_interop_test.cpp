// One object driven through seeded random sequences of the transparency members, as scripts drive
// it (transparency_sequence_random_testing.h tells the steps). The rules checked:
// - a GIF, a second GIF and a PNG written from one state show the same transparent pixels (with
//   palette alpha, the PNG before the GIFs too); the second GIF is the first one's bytes, and the
//   second PNG the first one's when the state had no alpha to flatten;
// - PNGData and GifData give the image's bytes whenever there is an image, and without one refuse
//   as the rules say ("Cannot save - PNG image is empty.");
// - a flip, a quarter turn or a crop inside the image moves the alpha with the pixels: an alpha
//   channel's as a transparent colour's;
// - a read gives the file's own transparency; palette transparency another file brought ends with
//   that file's image, while the script's own stays; a merge onto a ground with transparency of
//   its own (MergeFront) ends palette transparency, as a read of the ground does;
// - a put of the value a property reads (Transparent, TransparentColor, BGColor,
//   TransparentPalette, TransparentArray(i), BackgroundColor, KeepAlpha, ColorDepth,
//   ExtraAlphaValue), and ClearAlpha without alpha, change nothing: HasAlpha, TransparentPalette
//   and Transparent read as before, and the PNG and the GIF are the bytes they were (but a put of
//   Transparent ends alpha of either kind, and one of TransparentPalette an alpha channel,
//   whatever the value);
// - drawing in the transparent colour makes every pixel it paints transparent, drawing in another
//   colour every pixel it paints visible but one it left in the colour it had (on an image without
//   alpha);
// - a colour edit at 24 bits keeps which pixels are transparent (marks: a file's transparent
//   index, the pixels a flattening settled), or, where the transparent colour decides, leaves
//   transparent exactly the pixels that show it.
// A sequence that breaks a rule is shrunk: steps are left out, a chunk at a time and then one at
// a time, as long as the sequence, run again on a fresh object, still breaks the same rule. The
// failure then prints the steps left as a script velmora-host runs as it stands, kept in a folder
// with the pictures it reads, and how to count what the rule compared in the files it writes.
// More seeds and longer sequences run with VELMORA_SEQUENCE_SEEDS=first:count and
// VELMORA_SEQUENCE_STEPS=n.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_sequence_checks_testing.h"
#include "tests/server/transparency_sequence_random_testing.h"
#include "tests/server/transparency_sequence_script_testing.h"
#include "tests/server/transparency_sequence_testing.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace transparency_sequences {

using namespace vltest::transparency;

// More pictures, beside those of transparency_testing.h: keyed.png, a palette PNG whose one tRNS
// entry (0, green) is clear, in its left half; key24.png, a 24-bit PNG whose tRNS colour is the
// blue of its bottom half; photo.bmp and photo.jpg, photo.png as BMP and JPEG; grey.png, an 8-bit
// grey ramp; grey16.png, a 16-bit grey PNG whose tRNS grey (0x1234, which Pillow cannot write)
// is its left third; greyalpha.png, grey.png as a palette of the 256 greys whose entries below 8
// are clear and 8 to 15 half clear (its tRNS names all 256, so that a read sets every entry of
// the array); corner.png, an RGBA PNG clear in its top left corner and half clear in a
// band below, which no flip or turn leaves as it was.
const char* const kMorePictures = R"(
import sys
from PIL import Image
d = sys.argv[1]
W, H = 60, 40
im = Image.new('P', (W, H))
im.putpalette([0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 0] + [0] * 756)
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = 0 if x < 30 else 1 + (x + y) % 3
im.save(d + '/keyed.png', transparency=bytes([0]))
im = Image.new('RGB', (W, H))
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = (0, 0, 255) if y >= 20 else (200, 10 * (x % 10), 40)
im.save(d + '/key24.png', transparency=(0, 0, 255))
photo = Image.open(d + '/photo.png').convert('RGB')
photo.save(d + '/photo.bmp')
photo.save(d + '/photo.jpg', quality=95)
im = Image.new('L', (W, H))
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = (x * 4 + y) % 256
im.save(d + '/grey.png')
pal = Image.new('P', (W, H))
pal.putpalette([i for i in range(256) for _ in range(3)])
pal.putdata(list(im.getdata()))
pal.save(d + '/greyalpha.png', transparency=bytes([0] * 8 + [128] * 8 + [255] * 240))

im = Image.new('RGBA', (W, H))
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = (40 + x * 3, 200 - y * 4, 90, 0 if x + 2 * y < 40 else 128 if 25 <= y < 32 else 255)
im.save(d + '/corner.png')

import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
raw = b''.join(b'\0' + b''.join(struct.pack('>H', 0x1234 if x < 20 else (x * 1000 + y * 7) % 65536) for x in range(W))
               for y in range(H))
with open(d + '/grey16.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 16, 0, 0, 0, 0)) +
            chunk(b'tRNS', struct.pack('>H', 0x1234)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
)";

// The rules a run checks of each step; a test of the shrinking plants its own.
using Checker = std::function<Problem(const Done&, const Outputs&)>;

// A sequence that broke a rule, shrunk, and the script of it.
struct Failure {
  int seed = 0;
  size_t step = 0;               // the step that broke the rule, in the sequence as generated
  Problem problem;               // as the shrunk steps break it
  std::vector<Recipe> recipes;   // the shrunk steps, the one that broke the rule last
  std::vector<Done> done;        // what they did in the test, with the files they wrote in kept/test
  std::string kept;              // the folder of the script, its pictures and its files
  std::string script;
  bool reproduced = true;        // false when a fresh object did not break the rule again
};

class Sequences {
 public:
  Sequences() : pillow_(kPython, root_.path().string()) {
    Pillow(pictures_.dir, kMorePictures);
    picturesDir_ = pictures_.dir.path().string();
    for (const std::string& name : kReadPictures) own_.path[name] = pictures_.dir.file(name);
    for (const char* name : {"red10.png", "ground.png"}) own_.path[name] = pictures_.dir.file(name);
    for (const auto& [name, path] : own_.path) own_.seen[name] = pillow_.Read(path);
  }
  const OwnPictures& Own() const { return own_; }

  // The rules of the step, checked of files of the same names in another folder.
  Problem CheckIn(Done d, const std::string& folder, const Checker& check) {
    for (std::string* f : {&d.pngBefore, &d.gifBefore})
      if (!f->empty()) *f = folder + "/" + Base(*f);
    for (std::string& f : d.files) f = folder + "/" + Base(f);
    return check(d, ReadOutputs(pillow_, d));
  }
  int Written() const { return written_; }

  // Runs one seeded sequence; its first broken rule, shrunk, when it breaks one.
  std::optional<Failure> RunSeed(int seed, int count, const Checker& check) {
    const Places at{picturesDir_, Fresh("run")};
    RandomSteps random(seed, [this](int w, int h, int pattern) { return MakeMask(w, h, pattern); });
    const auto object = NewObject();
    std::vector<Recipe> recipes;
    std::vector<Done> done;
    for (int s = 0; s < count; ++s) {
      const size_t i = size_t(s);
      const State before = ReadState(object.get(), done.empty() ? nullptr : &done.back());
      recipes.push_back(random.Next(before, i));
      done.push_back(Apply(object.get(), recipes.back(), i, at, before, [&recipes, i, &at] { return TwinGifOf(recipes, i, at); }));
      const Done& d = done.back();
      // The steps the checks compare with the state before are always written; mostly a PNG alone,
      // which leaves an alpha channel to the next step (a GIF flattens it).
      if (d.Compared() || ((!d.failed || random.Chance(50)) && random.Chance(80)))
        recipes.back().writes = random.Chance(60) ? Writes::Png : Writes::All;
      WriteOutputs(object.get(), i, at, recipes.back().writes, done.back());
    }
    for (size_t i = 0; i < done.size(); ++i) {
      if (recipes[i].writes == Writes::None) continue;
      written_ += !done[i].files.empty();
      const Problem problem = check(done[i], ReadOutputs(pillow_, done[i]));
      if (problem.broken())
        return Shrunk(seed, i, std::vector<Recipe>(recipes.begin(), recipes.begin() + std::ptrdiff_t(i) + 1), problem, check);
    }
    return std::nullopt;
  }

 private:
  // An empty folder of the root's.
  std::string Fresh(const std::string& name) const {
    const std::filesystem::path folder = root_.path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
  }

  std::string MakeMask(int width, int height, int pattern) {
    const std::string name = MaskName(width, height, pattern);
    if (!std::filesystem::exists(picturesDir_ + "/" + name)) {
      EXPECT_TRUE(pillow_.Mask(width, height, pattern, picturesDir_ + "/" + name)) << name;
    }
    return name;
  }

  // Runs the steps on a fresh object and checks the last one.
  Problem CheckLast(const std::vector<Recipe>& recipes, const Places& at, const Checker& check, std::vector<Done>* out = nullptr) {
    std::vector<Done> done = Replay(recipes, at, recipes.size() - 1);
    const Problem problem = check(done.back(), ReadOutputs(pillow_, done.back()));
    if (out) *out = std::move(done);
    return problem;
  }

  // The steps before the last as pieces that can be left out: each step's members, and its writes.
  struct Piece {
    size_t step;
    bool writes;
  };
  static std::vector<Recipe> Build(const std::vector<Recipe>& recipes, const std::vector<Piece>& pieces) {
    std::vector<Recipe> out;
    for (size_t j = 0; j + 1 < recipes.size(); ++j) {
      bool members = false, writes = false;
      for (const Piece& p : pieces)
        if (p.step == j) (p.writes ? writes : members) = true;
      if (!members && !writes) continue;
      out.push_back(members ? recipes[j] : Recipe{});
      if (!writes) out.back().writes = Writes::None;
      else if (!members) out.back().writes = recipes[j].writes;
    }
    out.push_back(recipes.back());
    return out;
  }

  // Leaves out pieces, a chunk at a time and then one at a time, while the rest still breaks the
  // rule (delta debugging); a bound on the runs keeps a stubborn case from running for long.
  std::vector<Recipe> Shrink(const std::vector<Recipe>& recipes, const std::string& rule, const Checker& check) {
    const Places at{picturesDir_, Fresh("shrink")};
    std::vector<Piece> pieces;
    for (size_t j = 0; j + 1 < recipes.size(); ++j) {
      pieces.push_back({j, false});
      if (recipes[j].writes != Writes::None) pieces.push_back({j, true});
    }
    auto breaks = [&](const std::vector<Piece>& kept) { return CheckLast(Build(recipes, kept), at, check).rule == rule; };
    size_t parts = 2;
    for (int runs = 0; !pieces.empty() && runs < 400;) {
      const size_t chunk = (pieces.size() + parts - 1) / parts;
      bool smaller = false;
      for (size_t start = 0; start < pieces.size() && runs < 400; start += chunk, ++runs) {
        std::vector<Piece> rest(pieces.begin(), pieces.begin() + std::ptrdiff_t(start));
        rest.insert(rest.end(), pieces.begin() + std::ptrdiff_t(std::min(start + chunk, pieces.size())), pieces.end());
        if (breaks(rest)) {
          pieces = std::move(rest);
          parts = std::max<size_t>(parts - 1, 2);
          smaller = true;
          break;
        }
      }
      if (smaller) continue;
      if (parts >= pieces.size()) break;
      parts = std::min(pieces.size(), parts * 2);
    }
    return Build(recipes, pieces);
  }

  Failure Shrunk(int seed, size_t step, const std::vector<Recipe>& recipes, const Problem& problem, const Checker& check) {
    Failure f;
    f.seed = seed;
    f.step = step;
    // A failure a fresh object does not repeat is printed as it ran, unshrunk.
    f.reproduced = CheckLast(recipes, Places{picturesDir_, Fresh("shrink")}, check).rule == problem.rule;
    f.recipes = f.reproduced ? Shrink(recipes, problem.rule, check) : recipes;
    Keep(f, check);
    if (!f.reproduced) f.problem = problem;
    return f;
  }

  // The folder of the script: the pictures it reads, the programs that make them, the test's own
  // run of the steps in test/, and the script.
  void Keep(Failure& f, const Checker& check) {
    std::random_device rd;
    const std::filesystem::path kept = std::filesystem::temp_directory_path() /
                                       ("velmora-sequence-" + std::to_string(VELMORA_BITS) + "-seed" + std::to_string(f.seed) +
                                        "-" + std::to_string(rd() % 1000000u));
    std::filesystem::create_directories(kept / "test");
    f.kept = kept.string();
    for (const std::string& name : FixturesOf(f.recipes))
      std::filesystem::copy_file(picturesDir_ + "/" + name, kept / name, std::filesystem::copy_options::overwrite_existing);
    vltest::WriteBytes((kept / "pictures.py").string(), vltest::BytesOf(std::string(kPictures) + kMorePictures));
    vltest::WriteBytes((kept / "mask.py").string(),
                       vltest::BytesOf(std::string(kMaskFunction) +
                                       "import sys\nmask(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])\n"));
    f.problem = CheckLast(f.recipes, Places{picturesDir_, (kept / "test").string()}, check, &f.done);
    const std::string heading = "Seed " + std::to_string(f.seed) + ", step " + std::to_string(f.step) + ": " +
                                (f.reproduced ? "the " + std::to_string(f.recipes.size()) + " steps below, of the " +
                                                    std::to_string(f.step + 1) + " up to it, still break the rule"
                                              : "a fresh object did not break the rule again; the steps as they ran");
    f.script = ScriptOf(f.recipes, f.done, f.problem.broken() ? f.problem : Problem{"?", "", ""}, heading, f.kept);
    vltest::WriteBytes((kept / "repro.js").string(), vltest::BytesOf(f.script));
  }

  vltest::TempDir root_;
  Pictures pictures_;
  std::string picturesDir_;
  PillowReader pillow_;
  OwnPictures own_;
  int written_ = 0;
};

using InteropTransparencySequences = InteropFixture;

TEST_F(InteropTransparencySequences, OneObjectThroughRandomSequencesKeepsEveryRule) {
  Sequences sequences;
  // Eight sequences of forty steps in every check; more by hand (see the top of this file).
  int first = 7, count = 8, length = 40;
  if (const char* seeds = std::getenv("VELMORA_SEQUENCE_SEEDS")) std::sscanf(seeds, "%d:%d", &first, &count);
  if (const char* n = std::getenv("VELMORA_SEQUENCE_STEPS")) length = std::atoi(n);
  const OwnPictures& own = sequences.Own();
  const Checker rules = [&own](const Done& d, const Outputs& o) { return Check(d, o, own); };
  // Every seed runs; each that breaks a rule reports its first broken step.
  for (int seed = first; seed < first + count; ++seed)
    if (const auto f = sequences.RunSeed(seed, length, rules))
      ADD_FAILURE() << "seed " << seed << ", step " << f->step << ": " << f->problem.rule << ": " << f->problem.detail
                    << "\nThis script, kept in " << f->kept << "/repro.js with the pictures it reads, reproduces it:\n"
                    << f->script;
  std::printf("%d states written and read back\n", sequences.Written());
}

// A data member that fails where there is an image is a broken rule the run reports, with the
// member's error; without an image PNGData and GifData refuse, as they must, and that is none.
TEST(TransparencySequences, AFailedWriteIsReportedAndARefusalWithoutAnImageIsNot) {
  vltest::TempDir dir;
  const Places at{dir.path().string(), dir.path().string()};
  const auto object = NewObject();
  Done empty;
  empty.after = ReadState(object.get());
  ASSERT_FALSE(empty.after.Image());
  WriteOutputs(object.get(), 0, at, Writes::All, empty);
  EXPECT_EQ(empty.writeError, "");
  EXPECT_FALSE(CheckOutputs(empty, Outputs{}).broken());
  // A state read as if there were an image: the data members fail where they must not.
  Done claimed;
  claimed.after = empty.after;
  claimed.after.width = claimed.after.height = 10;
  WriteOutputs(object.get(), 0, at, Writes::All, claimed);
  EXPECT_EQ(claimed.writeError, "PNGData: Cannot save - PNG image is empty.");
  EXPECT_TRUE(claimed.files.empty());
  EXPECT_EQ(CheckOutputs(claimed, Outputs{}).rule, "write");
}

// A failure's script runs in velmora-host as it stands and writes the files whose comparison
// failed, the bytes the test's own run of the steps wrote. Faults planted in the checks make known
// sequences fail: an alpha that a flip, a turn or a crop moved (most sequences have one after some
// steps, few need more than a read and the geometry), and a put of the value a property reads on
// an image with alpha, whose GIF of the state before comes from a twin.
TEST_F(InteropTransparencySequences, AFailurePrintsAShrunkScriptThatVelmoraHostRuns) {
  auto clearIn = [](const Seen& s) {
    for (size_t p = 3; p < s.rgba.size(); p += 4)
      if (s.rgba[p] == 0) return true;
    return false;
  };
  // `most`: the steps a shrunk script may keep. A geometry needs an image with clear pixels (a
  // read) and the turn; a put of the value a property reads, with alpha, may need four: an
  // image, the value put, the alpha, and the put.
  const struct {
    const char* what;
    Checker planted;
    size_t most;
  } cases[] = {
      {"geometry of an image with clear pixels",
       [&](const Done& d, const Outputs& o) {
         if (d.kind != Kind::Geometry || d.files.empty() || !o.pngBefore.ok() || !clearIn(o.pngBefore)) return Problem{};
         return Problem{"planted", "geometry of an image with clear pixels", CountMoved(d)};
       },
       3},
      {"a put of the value a property reads, with alpha",
       [](const Done& d, const Outputs&) {
         if (d.kind != Kind::Unchanged || !d.twin || d.gifBefore.empty() || d.files.size() < 4) return Problem{};
         return Problem{"planted", "a put of the value a property reads, with alpha",
                        CountBytes(d.pngBefore, d.files[0]) + "; " + CountClear(d.gifBefore, d.files[1])};
       },
       4},
  };
  Sequences sequences;
  vltest::HostFixture host;
  ASSERT_EQ(host.Register().status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first seed whose sequence breaks the planted rule after a few steps, so that there is
    // something to leave out.
    std::optional<Failure> f;
    for (int seed = 1; seed <= 60 && !(f && f->step >= 3); ++seed) f = sequences.RunSeed(seed, 40, c.planted);
    ASSERT_TRUE(f && f->step >= 3);
    EXPECT_TRUE(f->reproduced);
    EXPECT_EQ(f->problem.rule, "planted");
    EXPECT_LE(f->recipes.size(), c.most) << f->script;
    const auto run = host.Run("host/velmora-host", vltest::Quote(f->kept + "/repro.js"));
    EXPECT_EQ(run.status, 0) << run.err << "\n" << f->script;
    EXPECT_EQ(run.err, "");
    const Done& last = f->done.back();
    const std::vector<std::string> compared = ComparedFiles(last);
    EXPECT_GE(compared.size(), 2u);
    std::vector<std::string> ours = {last.pngBefore, last.gifBefore};
    ours.insert(ours.end(), last.files.begin(), last.files.end());
    std::erase(ours, std::string());
    ASSERT_EQ(ours.size(), compared.size());
    for (size_t k = 0; k < compared.size(); ++k) {
      const std::string written = f->kept + "/" + compared[k];
      ASSERT_TRUE(std::filesystem::exists(written)) << written;
      EXPECT_EQ(vltest::ReadBytes(written), vltest::ReadBytes(ours[k])) << compared[k];
    }
    EXPECT_EQ(sequences.CheckIn(last, f->kept, c.planted).rule, "planted");
    // And the command that counts what was compared runs there.
    const auto count = vltest::Run("cd " + vltest::Quote(f->kept) + " && " + f->problem.count);
    EXPECT_EQ(count.status, 0) << f->problem.count << "\n" << count.output;
    EXPECT_NE(count.output, "");
    std::filesystem::remove_all(f->kept);
  }
}

}  // namespace transparency_sequences
}  // namespace vl::server
