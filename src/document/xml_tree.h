// A small XML element tree for the tax document and its serializer. It keeps
// what the tax file needs and nothing more: attributes in the order they were
// set, find-or-create child lookup, text-only elements, and the file's text
// form (two spaces per depth, empty-element tags, CRLF line breaks).
// Line elements are not kept as trees: XmlElementWriter writes each straight
// as windows-1251 bytes, which are appended to its parent as ready bytes and
// may wait in an unnamed file until the save (ByteSpool).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/byte_spool.h"

namespace quill {

class XmlElement {
public:
    explicit XmlElement(std::string_view name) : name_(name) {}

    const std::string& Name() const { return name_; }

    // Sets an attribute; a new one goes after the others, an existing one
    // keeps its place and takes the new value.
    void SetAttribute(std::string_view name, std::string value);
    // Empty when the attribute is not set.
    const std::string* Attribute(std::string_view name) const;

    // Appends a new empty child element and returns it.
    XmlElement& AppendChild(std::string_view name);
    // The first child of that name; appended when there is none.
    XmlElement& Child(std::string_view name);
    // The first child of that name, or null.
    XmlElement* FindChild(std::string_view name);
    const std::vector<std::unique_ptr<XmlElement>>& Children() const { return children_; }

    // Text-only content (КодВидОпер, КодВидТовар).
    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& Text() const { return text_; }

    // Appends an already serialized child (windows-1251 bytes of the element
    // alone, written at childDepth, the depth of this element + 1). Such
    // children come before the tree children of this element in the output.
    void AppendSerializedChild(std::string_view encoded, int childDepth);
    size_t SerializedChildCount() const { return serializedCount_; }
    // The serialized children's bytes, each child as line break, indentation
    // and element, handed over as the spool's blocks (moved; none are held
    // after). Raises platform::FileError when spilled ones cannot be read back.
    std::vector<std::string> TakeSerializedChildren() {
        serializedCount_ = 0;
        return serialized_.TakeBlocks();
    }
    // Appends `count` children taken from another element of this name and
    // depth (TakeSerializedChildren), without copying their bytes.
    void AppendSerializedChildren(std::vector<std::string> blocks, size_t count) {
        serialized_.AppendBlocks(std::move(blocks));
        serializedCount_ += count;
    }
    // Lets the serialized children wait in an unnamed file in `folder` (or the
    // temporary folder) once more than `threshold` bytes of them are held.
    void SpillSerializedChildren(std::string folder, size_t threshold = ByteSpool::kDefaultSpillThreshold) {
        serialized_.SpillTo(std::move(folder), threshold);
    }
    bool SpillsSerializedChildren() const { return serialized_.SpillSet(); }
    // The serialized children's bytes in the spill file.
    uint64_t SpilledBytes() const { return serialized_.SpilledBytes(); }
    // Writes the serialized children to `out` as they come from now on (the
    // file being saved, which holds the bytes before them); ByteSpool::StreamTo.
    bool StreamSerializedChildren(std::ostream& out) { return serialized_.StreamTo(out); }
    // Writes the children still held there too and stops (ByteSpool::EndStream).
    void EndStreamingSerializedChildren() { serialized_.EndStream(); }
    void StopStreamingSerializedChildren() { serialized_.StopStreaming(); }
    uint64_t StreamedBytes() const { return serialized_.StreamedBytes(); }

    // Writes the element at the given depth as windows-1251 bytes. Raises
    // platform::FileError when spilled children cannot be read back.
    void Write(std::ostream& out, int depth) const;
    // The same, into a byte string.
    std::string Serialize(int depth) const;
    // The bytes Write gives, without the serialized children of `at` (this
    // element or a descendant, taken as having children): `before` ends with
    // its start tag, `after` begins after its last serialized child.
    void SplitAround(const XmlElement& at, int depth, std::string& before, std::string& after) const;

private:
    // Appends the element's bytes to out; with a stream, the serialized
    // children go to it directly (out is written before them and emptied).
    // At `cut`, they are left out and where they would be goes to *cutAt.
    void Emit(std::string& out, int depth, std::ostream* stream, const XmlElement* cut = nullptr,
              size_t* cutAt = nullptr) const;

    // An attribute: its name in names_ and its value. The names of a line,
    // about twenty of twenty bytes, share one buffer rather than take one
    // allocation each.
    struct AttributeSlot {
        uint32_t nameAt;
        uint32_t nameSize;
        std::string value;
    };
    std::string_view NameOf(const AttributeSlot& slot) const {
        return std::string_view(names_).substr(slot.nameAt, slot.nameSize);
    }

    std::string name_;
    std::string names_;
    std::vector<AttributeSlot> attributes_;
    std::vector<std::unique_ptr<XmlElement>> children_;
    std::string text_;
    // Serialized children, each as line break, indentation and element.
    ByteSpool serialized_;
    size_t serializedCount_ = 0;
};

// Writes an element with its descendants straight as windows-1251 bytes, in
// document order, without building a tree: the lines of a book, a few
// hundred thousand of them, are written this way. An element's attributes
// come before its children; an element is finished when an element at its
// level or above is opened, or at Finish. The bytes are those XmlElement
// writes for the same element at the same depth.
class XmlElementWriter {
public:
    // Starts the element (level 0) to be written at `depth`, dropping what
    // was written before.
    void Start(std::string_view name, int depth);
    bool Started() const { return !open_.empty(); }
    // Opens an element at `level`, 1 for a child of the started element, 2
    // for a grandchild; the open elements at that level or below are
    // finished first. The level must be at most one below the innermost
    // open element.
    void Open(int level, std::string_view name);
    // An attribute of the innermost open element, which must not have
    // children yet. Characters XML cannot carry become spaces.
    void Attribute(std::string_view name, std::string_view value);
    // A text-only element at `level` (opened and finished).
    void TextElement(int level, std::string_view name, std::string_view text);
    // Finishes the open elements and gives the element's bytes, without a
    // line break or indentation before it; valid until the next Start.
    std::string_view Finish();

private:
    // An open element: its encoded name in out_ and whether its start tag
    // has been closed by a child.
    struct OpenElement {
        size_t nameAt;
        size_t nameSize;
        bool hasChildren;
    };
    void FinishInnermost();
    // Writes the start of a tag ("<" and the name), on a new line indented
    // for the level below the open elements when onNewLine, and opens it.
    void StartTag(std::string_view name, bool onNewLine);
    // Makes room for `bytes` more bytes after the used ones; where they go.
    char* Room(size_t bytes);
    // The indentation of the level below the open elements, in spaces.
    size_t Indent() const { return static_cast<size_t>(depth_) * 2 + open_.size() * 2; }
    // At p: a line break and the indentation of the level below the open
    // elements; the end tag of `element`. Each returns the end.
    char* PutBreak(char* p) const;
    char* PutEndTag(char* p, const OpenElement& element) const;

    // The bytes written are the first used_ of out_; the rest is room.
    std::string out_;
    size_t used_ = 0;
    std::vector<OpenElement> open_;
    int depth_ = 0;
};

// The line break of the file.
inline constexpr const char* kXmlLineBreak = "\r\n";

// The XML declaration line of the file, without its line break.
inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";

// Escaping of attribute values and of text; characters that XML 1.0 cannot
// carry at all (controls other than tab, LF, CR) become spaces here as a last
// guard: values are checked and reported before they reach the tree.
std::string EscapeXmlAttribute(std::string_view value);
std::string EscapeXmlText(std::string_view value);

// The first code point in the text that XML 1.0 cannot carry (U+0000..U+001F
// except tab, LF, CR; surrogates; U+FFFE, U+FFFF), or -1 when there is none.
long FirstXmlIllegalChar(std::string_view value);
// The text with each such character replaced by a space.
std::string ReplaceXmlIllegalChars(std::string_view value);

}  // namespace quill
