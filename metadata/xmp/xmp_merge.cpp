#include "metadata/xmp/xmp_merge.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "metadata/xml/xml_document.h"
#include "metadata/xml/xml_markup.h"
#include "metadata/xml/xml_reader.h"
#include "metadata/xml/xml_text.h"
#include "metadata/xmp/xmp_packet.h"
#include "metadata/xmp/xmp_scope.h"
#include "metadata/xmp/xmp_values.h"
#include "metadata/xmp/xmp_writing.h"
#include "platform/core/strings.h"

namespace vl::xmp {

namespace {

constexpr size_t kNowhere = std::string_view::npos;

// A property of the table whose written form the record no longer gives as it was read.
struct Change {
  const Member<TXMP>* property;
  bool cleared;             // the record holds no value now: the property goes
  std::vector<Name> names;  // every name the property is read from

  bool Replaces(Ns ns, std::string_view local) const {
    return std::any_of(names.begin(), names.end(), [&](const Name& n) { return n.ns == ns && n.local == local; });
  }
};

// What a write from the record gives for one property, as text; empty when it gives nothing.
WideString WrittenForm(const TXMP& x, const Member<TXMP>& property) {
  TXmlVerySimple doc;
  PrepareFragmentDocument(doc);
  TXmlNode* rdf = doc.AddChild(u"rdf:RDF");
  TXmlNode* d = rdf->AddChild(u"rdf:Description");
  WriteProperty(x, d, property);
  if (d->AttributeList.Count() == 0 && !d->HasChildNodes() && rdf->ChildNodes.Count() == 1) return WideString();
  return doc.Text();
}

// Comparing written forms rather than fields: a value set again to what it was, or to something
// that writes the same (a date with another time of day), changes nothing in the packet.
std::vector<Change> ChangesSince(const TXMP& now, const TXMP& read) {
  std::vector<Change> changes;
  for (const Member<TXMP>& m : Properties()) {
    if (!m.written) continue;
    const WideString form = WrittenForm(now, m);
    if (form != WrittenForm(read, m)) changes.push_back({&m, form.empty(), NamesReadInto(m)});
  }
  return changes;
}

// Bytes [begin, end) of the kept text become text.
struct Edit {
  size_t begin, end;
  std::string text;
};

// Where a property of the record stands in the kept packet.
struct Occurrence {
  size_t begin, end;                // the attribute or the element, with the white space before it
  std::optional<Edit> defaultItem;  // the edit that gives its x-default item the record's text
};

// Plans the edits of one kept packet: walks its XMP meta elements as the reader does, finds every
// property the changes replace, and where the new descriptions go.
class PacketEditor {
 public:
  // dropPointer: the pointer to the extended XMP goes, with the extension the write leaves out.
  // The pictures of the pixels go when the record has dropped them.
  PacketEditor(std::string_view text, const TXMP& now, const std::vector<Change>& changes, bool dropPointer)
      : text_(text),
        now_(now),
        changes_(changes),
        found_(changes.size()),
        dropPointer_(dropPointer),
        dropPreviews_(now.PreviewsDropped()),
        filePreviews_(now.FilePreviews()) {}

  // False when the text cannot be edited in place.
  bool Plan(const XmlReadDocument& doc) {
    const XmlElement root = doc.DocumentElement();
    rootBegin_ = root.Offset();
    if (rootBegin_ == kNowhere) return false;
    rootEnd_ = XmlElementEnd(text_, rootBegin_);
    if (rootEnd_ == kNowhere) return false;
    Visit(root, true);
    return !failed_ && insertAt_ != kNowhere;
  }

  // The header (kept, or ours when the packet had none) and the edited document element.
  std::vector<uint8_t> Result() {
    std::vector<Edit> edits = dropped_;
    std::vector<const Member<TXMP>*> written;
    for (size_t i = 0; i < changes_.size(); ++i) {
      const std::vector<Occurrence>& found = found_[i];
      // The other languages of a language alternative whose default the record holds stay.
      if (!changes_[i].cleared && found.size() == 1 && found[0].defaultItem) {
        edits.push_back(*found[0].defaultItem);
        continue;
      }
      for (const Occurrence& o : found) edits.push_back({o.begin, o.end, std::string()});
      if (!changes_[i].cleared) written.push_back(changes_[i].property);
    }
    if (!written.empty() || !filePreviews_.empty()) edits.push_back(Insertion(written));
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });

    const std::string_view head = text_.substr(0, rootBegin_);
    std::string out(head);
    if (head.find("<?xpacket") == std::string_view::npos) {
      TXmlVerySimple doc;
      PreparePacketDocument(doc);
      const std::vector<uint8_t> header = PacketBytes(doc);
      out.append(header.begin(), header.end());
    }
    size_t at = rootBegin_;
    for (const Edit& e : edits) {
      if (e.begin < at || e.end < e.begin || e.end > rootEnd_) return {};  // overlapping edits: not ours to make
      out.append(text_.substr(at, e.begin - at));
      out += e.text;
      at = e.end;
    }
    out.append(text_.substr(at, rootEnd_ - at));
    return std::vector<uint8_t>(out.begin(), out.end());
  }

 private:
  // Finds the XMP meta elements (or an outermost rdf:RDF), as the reader does.
  void Visit(const XmlElement& e, bool outermost = false) {
    Scope::Guard g(scope_, e);
    std::string_view local;
    const PacketRoot root = PacketRootOf(scope_.Resolve(e.Name(), local), local, outermost);
    if (root == PacketRoot::Meta) return Meta(e);
    if (root == PacketRoot::Rdf) return Rdf(e, insertAt_ == kNowhere);
    e.ForEachChildElement([&](const XmlElement& c) { Visit(c); });
  }

  // rdf:RDF inside the meta element, or descriptions straight inside it. New descriptions go at
  // the start of the first meta element's first rdf:RDF (or of an rdf:RDF that stands alone);
  // into the meta element itself, in an rdf:RDF of their own, when it has none (readers take no
  // description outside one).
  void Meta(const XmlElement& meta) {
    const bool first = insertAt_ == kNowhere;
    if (first) NoteInsertion(meta);
    bool rdfSeen = false;
    meta.ForEachChildElement([&](const XmlElement& c) {
      Scope::Guard g(scope_, c);
      std::string_view local;
      if (scope_.Resolve(c.Name(), local) != Ns::Rdf) return;
      if (local == "RDF") {
        Rdf(c, first && !rdfSeen);
        rdfSeen = true;
      } else if (local == "Description") {
        Description(c);
      }
    });
    if (first && !rdfSeen) newRdf_ = true;
  }

  // The descriptions of an rdf:RDF, whose declarations are in scope; new ones go first in it when
  // it is where they go.
  void Rdf(const XmlElement& rdf, bool insertHere) {
    if (insertHere) NoteInsertion(rdf);
    rdf.ForEachChildElement([&](const XmlElement& d) { Description(d); });
  }

  void NoteInsertion(const XmlElement& container) {
    XmlStartTag tag;
    if (!ScanXmlStartTag(text_, container.Offset(), tag)) {
      failed_ = true;
      return;
    }
    insertAt_ = tag.end;
    emptyContainer_ = tag.empty ? std::string(container.Name()) : std::string();
    rdfBound_ = scope_.Declares("rdf", Ns::Rdf);
  }

  // The properties of a description: its attributes, then its child elements.
  void Description(const XmlElement& d) {
    Scope::Guard g(scope_, d);
    ++descriptions_;
    XmlStartTag tag;
    if (!ScanXmlStartTag(text_, d.Offset(), tag)) {
      failed_ = true;
      return;
    }
    for (const XmlAttributeSpan& a : tag.attributes) {
      if (IsNamespaceDeclaration(a.name) || a.name.find(':') == std::string_view::npos) continue;
      std::string_view local;
      const Ns ns = scope_.Resolve(a.name, local);
      if (ns == Ns::Rdf && local == "about" && !about_) {
        WideString value;
        if (d.Attribute(a.name, value)) about_ = value;
      }
      if (ns == Ns::Rdf || ns == Ns::Xml) continue;
      if (IsDropped(ns, local)) dropped_.push_back({a.begin, a.end, std::string()});
      if (const int i = ChangeOf(ns, local); i >= 0) found_[size_t(i)].push_back({a.begin, a.end, std::nullopt});
    }
    d.ForEachChildElement([&](const XmlElement& c) { Property(c, tag.end); });
  }

  void Property(const XmlElement& c, size_t contentBegin) {
    Scope::Guard g(scope_, c);
    std::string_view local;
    const Ns ns = scope_.Resolve(c.Name(), local);
    // Of the RDF names only rdf:value stands for a property.
    if (ns == Ns::Rdf && local != "value") return;
    const bool dropped = IsDropped(ns, local);
    const int i = ChangeOf(ns, local);
    if (i < 0 && !dropped) return;
    const size_t lt = c.Offset();
    const size_t end = lt == kNowhere ? kNowhere : XmlElementEnd(text_, lt);
    if (end == kNowhere) {
      failed_ = true;
      return;
    }
    size_t begin = lt;
    while (begin > contentBegin && IsXmlSpace(text_[begin - 1])) --begin;
    if (dropped) dropped_.push_back({begin, end, std::string()});
    if (i < 0) return;
    const Change& change = changes_[size_t(i)];
    std::optional<Edit> defaultItem;
    if (!change.cleared && change.property->form == Form::LangAlt)
      defaultItem = DefaultItemEdit(c, now_.*std::get<WideString TXMP::*>(change.property->field));
    found_[size_t(i)].push_back({begin, end, std::move(defaultItem)});
  }

  // The edit that gives the language alternative the property holds the text as its x-default
  // item, keeping every other language: the text goes into the x-default item, or a plain item
  // takes the place of one in another form (a qualified value), or a new x-default item goes
  // first where there is none. Nothing when the property holds no array of items.
  std::optional<Edit> DefaultItemEdit(const XmlElement& property, const WideString& text) {
    // An RDF attribute (a parse type, a resource) makes the property something other than an
    // array.
    XmlStartTag tag;
    if (!ScanXmlStartTag(text_, property.Offset(), tag) || HasRdfAttribute(tag)) return std::nullopt;
    const XmlElement container = property.FirstChildElement();
    if (!container) return std::nullopt;
    Scope::Guard gc(scope_, container);
    std::string_view local, prefix;
    if (!IsRdfContainer(scope_.Resolve(container.Name(), local), local)) return std::nullopt;
    XmlStartTag containerTag;
    if (!ScanXmlStartTag(text_, container.Offset(), containerTag) || containerTag.empty) return std::nullopt;
    const std::string value = WideToUtf8(XmlCleanText(XmlEscapeText(text)));
    XmlElement item;
    container.ForEachChildElement([&](const XmlElement& c) {
      if (!item && IsDefaultItem(c)) item = c;
    });
    if (!item) {
      SplitQualifiedName(container.Name(), prefix, local);
      const std::string li = prefix.empty() ? std::string("li") : std::string(prefix) + ":li";
      return Edit{containerTag.end, containerTag.end, PlainDefaultItem(li, value)};
    }
    Scope::Guard gi(scope_, item);
    const size_t end = XmlElementEnd(text_, item.Offset());
    if (!ScanXmlStartTag(text_, item.Offset(), tag) || end == kNowhere) return std::nullopt;
    if (item.FirstChildElement() || HasRdfAttribute(tag))
      return Edit{item.Offset(), end, PlainDefaultItem(std::string(item.Name()), value)};
    if (tag.empty) return Edit{tag.end - 2, tag.end, ">" + value + "</" + std::string(item.Name()) + ">"};
    return Edit{tag.end, text_.rfind('<', end - 1), value};
  }

  static std::string PlainDefaultItem(const std::string& name, const std::string& value) {
    return "<" + name + " xml:lang=\"x-default\">" + value + "</" + name + ">";
  }

  // An item in the default language: by its xml:lang, or by an xml:lang qualifier beside its
  // value (in the item, or in a description inside it), as the reader takes it.
  bool IsDefaultItem(const XmlElement& item) {
    Scope::Guard g(scope_, item);
    if (DefaultLanguageAttribute(item)) return true;
    bool found = false;
    item.ForEachChildElement([&](const XmlElement& c) {
      Scope::Guard gc(scope_, c);
      std::string_view local;
      const Ns ns = scope_.Resolve(c.Name(), local);
      if (ns == Ns::Xml && local == "lang" && IsDefaultLanguage(TrimXmlSpace(c.TextContent()))) found = true;
      if (ns == Ns::Rdf && local == "Description")
        c.ForEachChildElement([&](const XmlElement& q) {
          std::string_view qualifier;
          if (scope_.Resolve(q.Name(), qualifier) == Ns::Xml && qualifier == "lang" &&
              IsDefaultLanguage(TrimXmlSpace(q.TextContent())))
            found = true;
        });
    });
    return found;
  }

  bool DefaultLanguageAttribute(const XmlElement& e) const {
    bool found = false;
    e.ForEachAttribute([&](std::string_view name, std::string_view value) {
      std::string_view local;
      if (!IsNamespaceDeclaration(name) && scope_.Resolve(name, local) == Ns::Xml && local == "lang" &&
          IsDefaultLanguage(Utf8ToWide(value)))
        found = true;
    });
    return found;
  }

  // A property the write leaves out whatever the record holds.
  bool IsDropped(Ns ns, std::string_view local) const {
    return (dropPointer_ && ns == Ns::XmpNote && local == kHasExtendedXMP) ||
           (dropPreviews_ && ns == Ns::Xmp && local == kThumbnails);
  }

  bool HasRdfAttribute(const XmlStartTag& tag) const {
    std::string_view local;
    for (const XmlAttributeSpan& a : tag.attributes)
      if (!IsNamespaceDeclaration(a.name) && scope_.Resolve(a.name, local) == Ns::Rdf) return true;
    return false;
  }

  int ChangeOf(Ns ns, std::string_view local) const {
    for (size_t i = 0; i < changes_.size(); ++i)
      if (changes_[i].Replaces(ns, local)) return int(i);
    return -1;
  }

  // The new description with the properties written from the record (and the regions beside it),
  // about the same resource as the kept ones.
  Edit Insertion(std::span<const Member<TXMP>* const> written) const {
    TXmlVerySimple doc;
    PrepareFragmentDocument(doc);
    TXmlNode* d = doc.AddChild(u"rdf:Description");
    const WideString about = about_ ? *about_ : descriptions_ > 0 ? WideString() : NewPacketAbout();
    d->SetAttribute(u"rdf:about", about);
    // A packet that binds "rdf" to another prefix, or leaves it undeclared, gets it declared where
    // we use it: on each description, or on the rdf:RDF they go into.
    const bool declareRdf = !rdfBound_ && !newRdf_;
    if (declareRdf) d->SetAttribute(u"xmlns:rdf", kNsRdf);
    const int fixed = d->AttributeList.Count();
    WriteDescription(now_, d, written);
    if (d->AttributeList.Count() == fixed && !d->HasChildNodes()) doc.Root()->ChildNodes.Delete(d);
    if (declareRdf)
      for (int i = 0; i < doc.Root()->ChildNodes.Count(); ++i) doc.Root()->ChildNodes.Get(i)->SetAttribute(u"xmlns:rdf", kNsRdf);
    std::string text = U8(doc.Text());
    if (!filePreviews_.empty()) text += PreviewDescription(about, declareRdf, filePreviews_);
    if (newRdf_) text = "<rdf:RDF xmlns:rdf=\"" + U8(kNsRdf) + "\">" + text + "</rdf:RDF>";
    if (emptyContainer_.empty()) return Edit{insertAt_, insertAt_, std::move(text)};
    return Edit{insertAt_ - 2, insertAt_, ">" + text + "</" + emptyContainer_ + ">"};
  }

  std::string_view text_;
  const TXMP& now_;
  const std::vector<Change>& changes_;
  std::vector<std::vector<Occurrence>> found_;  // by change
  Scope scope_;
  size_t rootBegin_ = kNowhere, rootEnd_ = kNowhere;
  size_t insertAt_ = kNowhere;
  std::string emptyContainer_;  // the name of an empty-element container the descriptions go into
  bool rdfBound_ = true;
  bool newRdf_ = false;  // the descriptions go into an rdf:RDF of their own
  bool dropPointer_;
  bool dropPreviews_;
  std::string_view filePreviews_;  // the file's own, written in place of the record's
  std::vector<Edit> dropped_;  // the removal of every property the write leaves out
  bool failed_ = false;
  int descriptions_ = 0;
  std::optional<WideString> about_;
};

// Cuts the first xmp:Thumbnails property out of a packet's descriptions, as it stands, with the
// declarations of the namespaces its names use that stood on the elements around it put on its
// own start tag, so that it means the same wherever it goes.
class PreviewCutter {
 public:
  explicit PreviewCutter(std::string_view text) : text_(text) {}

  std::string Cut(const XmlElement& root) {
    Visit(root, true);
    return found_;
  }

 private:
  // The descriptions stand where the reader finds them (see PacketEditor).
  void Visit(const XmlElement& e, bool outermost = false) {
    Scope::Guard g(scope_, e);
    std::string_view local;
    const PacketRoot root = PacketRootOf(scope_.Resolve(e.Name(), local), local, outermost);
    if (root == PacketRoot::Rdf) return Descriptions(e);
    if (root == PacketRoot::Meta) {
      e.ForEachChildElement([&](const XmlElement& c) {
        Scope::Guard gc(scope_, c);
        std::string_view name;
        if (scope_.Resolve(c.Name(), name) != Ns::Rdf) return;
        if (name == "RDF") Descriptions(c);
        if (name == "Description") Description(c);
      });
      return;
    }
    e.ForEachChildElement([&](const XmlElement& c) { Visit(c); });
  }

  void Descriptions(const XmlElement& rdf) {
    rdf.ForEachChildElement([&](const XmlElement& d) {
      Scope::Guard g(scope_, d);
      Description(d);
    });
  }

  void Description(const XmlElement& d) {
    d.ForEachChildElement([&](const XmlElement& c) {
      if (!found_.empty()) return;
      Scope::Guard g(scope_, c);
      std::string_view local;
      if (scope_.Resolve(c.Name(), local) == Ns::Xmp && local == kThumbnails) found_ = Standalone(c);
    });
  }

  // The element's text with the declarations it borrows from around it.
  std::string Standalone(const XmlElement& e) const {
    const size_t lt = e.Offset();
    const size_t end = lt == kNowhere ? kNowhere : XmlElementEnd(text_, lt);
    if (end == kNowhere) return {};
    std::vector<std::string> used;
    std::vector<std::string> own;
    e.ForEachAttribute([&](std::string_view name, std::string_view) {
      if (IsNamespaceDeclaration(name)) own.emplace_back(name.size() > 5 ? name.substr(6) : std::string_view());
    });
    CollectPrefixes(e, used);
    std::string declarations;
    for (const std::string& prefix : used) {
      if (std::find(own.begin(), own.end(), prefix) != own.end()) continue;
      std::string uri;
      if (const std::string* declared = scope_.Uri(prefix)) {
        uri = *declared;
      } else if (const auto ns = NamespaceOfPrefix(prefix); ns && !prefix.empty()) {
        uri = U8(UriOf(*ns));  // a usual prefix the packet left undeclared, as the reader takes it
      } else {
        continue;
      }
      declarations += (prefix.empty() ? " xmlns" : " xmlns:" + prefix) + "=\"" +
                      U8(XmlEscapeAttribute(Utf8ToWide(uri))) + "\"";
    }
    const size_t afterName = lt + 1 + e.Name().size();
    return std::string(text_.substr(lt, afterName - lt)) + declarations +
           std::string(text_.substr(afterName, end - afterName));
  }

  // The prefixes of the names of the element and everything in it (the empty one for a name
  // without a prefix), each once.
  static void CollectPrefixes(const XmlElement& e, std::vector<std::string>& used) {
    const auto note = [&](std::string_view name, bool element) {
      std::string_view prefix, local;
      SplitQualifiedName(name, prefix, local);
      if (prefix == "xml" || (prefix.empty() && !element)) return;
      if (std::find(used.begin(), used.end(), prefix) == used.end()) used.emplace_back(prefix);
    };
    note(e.Name(), true);
    e.ForEachAttribute([&](std::string_view name, std::string_view) {
      if (!IsNamespaceDeclaration(name)) note(name, false);
    });
    e.ForEachChildElement([&](const XmlElement& c) { CollectPrefixes(c, used); });
  }

  std::string_view text_;
  Scope scope_;
  std::string found_;
};

}  // namespace

std::shared_ptr<const KeptPacket> KeepPacket(std::vector<uint8_t> text, const TXMP& read, const Node& properties) {
  auto kept = std::make_shared<KeptPacket>();
  kept->text = std::move(text);
  kept->read = read;
  for (const Field& f : properties.fields) {
    kept->properties.emplace_back(f.ns, f.local);
    if (f.ns == Ns::XmpNote && f.local == kHasExtendedXMP && f.value.kind == Node::Kind::Text)
      kept->extensionGuid = U8(f.value.text);
  }
  return kept;
}

std::shared_ptr<const KeptPacket> WithExtension(const KeptPacket& kept, std::vector<uint8_t> segments,
                                                std::span<const uint8_t> extendedPacket) {
  auto with = std::make_shared<KeptPacket>(kept);
  with->extensionSegments = std::move(segments);
  with->extensionProperties.clear();
  Node properties;
  if (!extendedPacket.empty() && ParsePacket(extendedPacket, properties))
    for (const Field& f : properties.fields) with->extensionProperties.emplace_back(f.ns, f.local);
  return with;
}

bool CarriesExtension(const TXMP& now, const KeptPacket& kept) {
  if (kept.extensionSegments.empty()) return false;
  const std::vector<Change> changes = ChangesSince(now, kept.read);
  for (const auto& property : kept.extensionProperties) {
    // Pictures of the pixels the record has dropped go with the extension that holds them.
    if (now.PreviewsDropped() && property.first == Ns::Xmp && property.second == kThumbnails) return false;
    if (std::any_of(changes.begin(), changes.end(),
                    [&](const Change& c) { return c.Replaces(property.first, property.second); }))
      return false;
  }
  return true;
}

std::vector<uint8_t> MergedPacketBody(const TXMP& now, const KeptPacket& kept, bool keepExtension) {
  XmlReadDocument doc;
  if (!doc.Parse(kept.text) || !doc.WasUtf8()) return {};
  const std::string_view text(reinterpret_cast<const char*>(kept.text.data()), kept.text.size());
  const std::vector<Change> changes = ChangesSince(now, kept.read);
  // A pointer that already named nothing in the file read stays as it was.
  PacketEditor editor(text, now, changes, !keepExtension && !kept.extensionSegments.empty());
  if (!editor.Plan(doc)) return {};
  return editor.Result();
}

std::string PreviewElement(std::span<const uint8_t> packet) {
  XmlReadDocument doc;
  if (!doc.Parse(packet) || !doc.WasUtf8()) return {};
  return PreviewCutter(std::string_view(reinterpret_cast<const char*>(packet.data()), packet.size()))
      .Cut(doc.DocumentElement());
}

std::string PreviewDescription(const WideString& about, bool declareRdf, std::string_view previews) {
  std::string d = "<rdf:Description rdf:about=\"" + U8(XmlEscapeAttribute(about)) + "\"";
  if (declareRdf) d += " xmlns:rdf=\"" + U8(kNsRdf) + "\"";
  return d + ">" + std::string(previews) + "</rdf:Description>";
}

bool KeepsProperties(const TXMP& now, const KeptPacket& kept) {
  const std::vector<Change> changes = ChangesSince(now, kept.read);
  for (const auto& property : kept.properties) {
    if (now.PreviewsDropped() && property.first == Ns::Xmp && property.second == kThumbnails) continue;
    if (std::none_of(changes.begin(), changes.end(),
                     [&](const Change& c) { return c.Replaces(property.first, property.second); }))
      return true;
  }
  return false;
}

}  // namespace vl::xmp
