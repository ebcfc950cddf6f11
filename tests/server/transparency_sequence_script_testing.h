// A failing sequence as a script velmora-host runs as it stands: the steps as members of the
// object, the reads of its state the test made between them, and the files the test wrote, so
// that the script leaves beside itself the files whose comparison failed. The script reads its
// pictures from its own folder (Server.MapPath); the test keeps them there, with the Pillow
// programs that make them anew.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/server/transparency_sequence_checks_testing.h"
#include "tests/server/transparency_sequence_testing.h"
#include "tests/support/testing.h"

namespace vl::server::transparency_sequences {

inline std::string ManageProgId() { return VELMORA_BITS == 64 ? "Velmora64.Manage" : "Velmora32.Manage"; }
inline std::string LibraryFile() {
  return vltest::BinaryPath(VELMORA_BITS == 64 ? "server/libVelmora64.so" : "server/libVelmora32.so");
}

// The mask files the steps read are named for what makes them: mask-<w>x<h>-<pattern>.bmp.
inline std::string MaskName(int width, int height, int pattern) {
  return "mask-" + std::to_string(width) + "x" + std::to_string(height) + "-" + std::to_string(pattern) + ".bmp";
}

// The pictures and masks the steps read, by name.
inline std::set<std::string> FixturesOf(const std::vector<Recipe>& recipes) {
  std::set<std::string> names;
  for (const Recipe& r : recipes)
    for (const Action& a : r.actions)
      for (const Arg& arg : a.args)
        if (arg.where == Arg::Picture) names.insert(arg.name);
  return names;
}

// The files of the last step the rule compared, by name.
inline std::vector<std::string> ComparedFiles(const Done& d) {
  std::vector<std::string> names;
  for (const std::string& f : {d.pngBefore, d.gifBefore})
    if (!f.empty()) names.push_back(Base(f));
  for (const std::string& f : d.files) names.push_back(Base(f));
  return names;
}

namespace script {

inline std::string Quoted(const std::string& name) { return "Server.MapPath('" + name + "')"; }

// A data member read in place of a file write: the script then shows the member's error.
inline std::string DataRead(const char16_t* member) {
  const std::string name = U8(member);
  return "try { m." + name + "; WScript.Echo(who + '" + name + ": no error'); } catch (e) { WScript.Echo(who + '" + name +
         ":', e.message); }";
}

inline void Step(std::string& out, const Recipe& r, const Done& d, size_t i, bool last) {
  const std::string n = std::to_string(i);
  out += "  // " + n + (last ? ": the step that breaks the rule" : "") + (r.actions.empty() ? " (the writes alone)" : "") + "\n";
  out += "  WScript.Echo(who + '" + n + " before: ' + state(m));\n";
  if (r.intent == Intent::Put && r.actions.back().type == Action::Put)
    out += "  WScript.Echo(who + '" + r.actions.back().Read() + " reads', " + r.actions.back().Read() + ");\n";
  // The writes as the test made them; one that failed as a read of its data member, which shows
  // the error, and none after it.
  const char failedAt = d.writeErrorAt;
  if (!d.pngBefore.empty())
    out += "  m.WriteFile(" + Quoted(OutputName(i, 'p', "png")) + ");\n";
  else if (failedAt == 'p')
    out += "  " + DataRead(u"PNGData") + "\n";
  if (!d.gifBefore.empty()) {
    const std::string write = "m.WriteFile(" + Quoted(OutputName(i, 'q', "gif")) + ");";
    if (!d.twin)
      out += "  " + write + "\n";
    else if (last)
      out += "  if (twin) {\n    " + write + "\n    return;\n  }\n";
  } else if (failedAt == 'q') {
    out += "  " + DataRead(u"GifData") + "\n";
  }
  for (size_t k = 0; k < r.actions.size(); ++k) {
    const std::string line = r.actions[k].Line();
    if (k < d.refused.size() && !d.refused[k].empty())
      out += "  try { " + line + " } catch (e) { WScript.Echo(who + 'refused:', e.message); }\n";
    else
      out += "  " + line + "\n";
  }
  out += "  WScript.Echo(who + '" + n + " after: ' + state(m));\n";
  if (r.writes == Writes::None || failedAt == 'p' || failedAt == 'q') return;
  for (const auto& [member, letter] : kOutputs) {
    if (r.writes == Writes::Png && letter != 'a') break;
    if (!d.after.Image() || letter == failedAt)
      out += "  " + DataRead(member) + "\n";
    else
      out += "  m.WriteFile(" + Quoted(OutputName(i, letter, TypeOf(member))) + ");\n";
    if (letter == failedAt) break;
  }
}

}  // namespace script

// The script of the steps, the last of which broke the rule. `heading` says which and where.
inline std::string ScriptOf(const std::vector<Recipe>& recipes, const std::vector<Done>& done, const Problem& problem,
                            const std::string& heading, const std::string& kept) {
  std::string out = "// " + heading + "\n// " + problem.rule + ": " + problem.detail + "\n//\n";
  out += "// Run it in its folder, with the library registered:\n//   " + vltest::OurProgram("host/velmora-regsvr") + " " +
         LibraryFile() + "\n//   " + vltest::OurProgram("host/velmora-host") + " repro.js\n";
  std::string pictures, masks;
  for (const std::string& name : FixturesOf(recipes)) {
    if (name.rfind("mask-", 0) == 0) {
      int w = 0, h = 0, pattern = 0;
      std::sscanf(name.c_str(), "mask-%dx%d-%d.bmp", &w, &h, &pattern);
      masks += "\n//   /usr/bin/python3 mask.py " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(pattern) +
               " DIR/" + name;
    } else {
      pictures += (pictures.empty() ? "" : ", ") + name;
    }
  }
  out += "// It reads pictures beside it (" + (pictures.empty() ? std::string("none") : pictures) + (masks.empty() ? "" : ", masks") +
         "), which the test kept in\n// " + kept + ", with the programs that make them anew in a folder DIR:\n" +
         "//   /usr/bin/python3 pictures.py DIR" + masks + "\n";
  out += "// Count what the rule compared, in the script's folder after it ran:\n//   " + problem.count + "\n";
  out += "function state(m) {\n  return " + std::string(kStateReads) + ";\n}\n";
  out += "function run(m, twin) {\n  var who = twin ? 'twin ' : '';\n";
  for (size_t i = 0; i < recipes.size(); ++i) script::Step(out, recipes[i], done[i], i, i + 1 == recipes.size());
  out += "}\n";
  if (!done.empty() && done.back().twin)
    out += "// A twin runs the steps up to the put and writes the GIF of the state before it: a GIF write\n"
           "// flattens an alpha channel for good, which would leave the put nothing to change.\n"
           "run(Server.CreateObject('" + ManageProgId() + "'), true);\n";
  out += "run(Server.CreateObject('" + ManageProgId() + "'), false);\n";
  return out;
}

}  // namespace vl::server::transparency_sequences
