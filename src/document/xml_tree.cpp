// Element tree and serializer of the tax document.
#include "document/xml_tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "common/encoding.h"
#include "common/platform.h"
#include "common/text.h"

namespace quill {

namespace {

// Element and attribute names come from the program, a few dozen in all:
// their windows-1251 bytes are encoded once per thread and kept in a small
// open table, found by a hash of their first and last eight bytes and their
// length (cheaper than hashing every byte); whole names are compared.
class NameTable {
public:
    // The name's bytes: kept in the table, or in `spare` when it is full
    // (more names than the program has). A name among the program's
    // constants (a literal, a constant table's) is known by its address
    // after the first time, without hashing or comparing it.
    std::string_view Encoded(std::string_view name, std::string& spare) {
        Known& known = known_[(reinterpret_cast<uintptr_t>(name.data()) >> 2) % kKnownSlots];
        if (known.data == name.data() && known.size == name.size() && known.data) return known.encoded;
        size_t at = Hash(name);
        for (size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) % kSlots) {
            Entry& entry = entries_[at];
            if (!entry.used) {
                if (used_ >= kSlots / 2) break;
                entry = {true, std::string(name), EncodeWindows1251(name)};
                ++used_;
                return Remember(known, name, entry.encoded);
            }
            if (entry.name == name) return Remember(known, name, entry.encoded);
        }
        spare = EncodeWindows1251(name);
        return spare;
    }

private:
    static constexpr size_t kSlots = 128;
    struct Entry {
        bool used = false;
        std::string name, encoded;
    };
    // A constant name by its address, and its bytes in the table (entries
    // are never replaced, so the view stays good).
    static constexpr size_t kKnownSlots = 256;
    struct Known {
        const char* data = nullptr;
        size_t size = 0;
        std::string_view encoded;
    };
    static std::string_view Remember(Known& known, std::string_view name, std::string_view encoded) {
        if (platform::InProgramConstants(name.data(), name.size())) known = {name.data(), name.size(), encoded};
        return encoded;
    }
    static size_t Hash(std::string_view s) {
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, s.data(), std::min<size_t>(s.size(), 8));
        if (s.size() > 8) std::memcpy(&tail, s.data() + s.size() - 8, 8);
        const uint64_t mixed = (head ^ (tail << 29 | tail >> 35) ^ s.size()) * 0x9E3779B97F4A7C15u;
        return static_cast<size_t>(mixed >> 57);  // the top seven bits: 0..kSlots-1
    }

    std::array<Entry, kSlots> entries_;
    size_t used_ = 0;
    std::array<Known, kKnownSlots> known_{};
};

std::string_view EncodedName(std::string_view name, std::string& spare) {
    thread_local NameTable table;
    return table.Encoded(name, spare);
}

void AppendName(std::string& out, std::string_view name) {
    std::string spare;
    out += EncodedName(name, spare);
}

// Room made at an element's first attribute: a line of the book has about
// twenty, their names about twenty bytes each.
constexpr size_t kAttributeRoom = 24;
constexpr size_t kNameBytesRoom = kAttributeRoom * 24;

void AppendIndent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

// Printable ASCII that stands for itself in text and attributes.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '&' && c != '<' && c != '>' && c != '"';
    return plain;
}();
bool IsPlain(unsigned char c) { return kPlain[c]; }

constexpr uint64_t kByteOnes = 0x0101010101010101u, kByteTops = 0x8080808080808080u;

// Whether all eight bytes of w are 0x20..0x7F: none has its top bit set and
// none is below 0x20 (taking 0x20 from each byte borrows into the top bit
// of the first such byte).
bool AllPrintableAscii(uint64_t w) { return ((w & kByteTops) | ((w - 0x20 * kByteOnes) & ~w & kByteTops)) == 0; }

// Whether all eight bytes of w are plain: printable ASCII and none of the
// four escaped signs (a byte equal to the sign is a zero byte of w ^ sign,
// found the same way).
bool AllPlain(uint64_t w) {
    const auto hasZeroByte = [](uint64_t v) { return (v - kByteOnes) & ~v & kByteTops; };
    return AllPrintableAscii(w) && (hasZeroByte(w ^ ('&' * kByteOnes)) | hasZeroByte(w ^ ('<' * kByteOnes)) |
                                    hasZeroByte(w ^ ('>' * kByteOnes)) | hasZeroByte(w ^ ('"' * kByteOnes))) == 0;
}

// The most bytes one byte of a value can take escaped: a byte that is not
// UTF-8 reads as U+FFFD, "&#65533;" in windows-1251 (a character of two to
// four bytes takes at most kWindows1251CharRoom).
constexpr size_t kEscapedPerByte = 8;
static_assert(kWindows1251CharRoom <= 2 * kEscapedPerByte);

char* Put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// Escapes the UTF-8 value at out, which has room for kEscapedPerByte bytes
// per byte of it, in UTF-8 or, with windows1251, as windows-1251 bytes in
// the same pass; returns the end.
char* EscapeAt(char* out, std::string_view value, bool attribute, bool windows1251) {
    for (size_t pos = 0; pos < value.size();) {
        // Eight plain bytes at a time, the bulk of a book's values.
        for (uint64_t w; pos + 8 <= value.size(); pos += 8, out += 8) {
            std::memcpy(&w, value.data() + pos, 8);
            if (!AllPlain(w)) break;
            std::memcpy(out, &w, 8);
        }
        // Then one at a time, up to the next sign to escape.
        while (pos < value.size() && IsPlain(static_cast<unsigned char>(value[pos]))) *out++ = value[pos++];
        if (pos == value.size()) break;
        const size_t start = pos;
        const char32_t cp = NextCodePoint(value, pos);
        switch (cp) {
        case '&': out = Put(out, "&amp;"); break;
        case '<': out = Put(out, "&lt;"); break;
        case '>': out = Put(out, "&gt;"); break;
        case '"': out = attribute ? Put(out, "&quot;") : Put(out, "\""); break;
        // Kept as references in attributes so that a reader's value
        // normalisation does not turn them into spaces.
        case 0x09: out = Put(out, attribute ? "&#9;" : "\t"); break;
        case 0x0A: out = Put(out, attribute ? "&#10;" : "\n"); break;
        case 0x0D: out = Put(out, "&#13;"); break;
        default:
            if (!IsXmlChar(cp)) {
                *out++ = ' ';
            } else if (windows1251) {
                out = WriteWindows1251(out, cp);
            } else {
                out = Put(out, value.substr(start, pos - start));
            }
        }
    }
    return out;
}

// The same appended to out.
void Escape(std::string_view value, bool attribute, std::string& out, bool windows1251) {
    const size_t at = out.size();
    out.resize(at + value.size() * kEscapedPerByte);
    char* end = EscapeAt(out.data() + at, value, attribute, windows1251);
    out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace

void XmlElement::SetAttribute(std::string_view name, std::string value) {
    for (auto& attribute : attributes_)
        if (NameOf(attribute) == name) {
            attribute.value = std::move(value);
            return;
        }
    if (attributes_.empty()) {
        attributes_.reserve(kAttributeRoom);
        names_.reserve(kNameBytesRoom);
    }
    attributes_.push_back({static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()), std::move(value)});
    names_.append(name);
}

const std::string* XmlElement::Attribute(std::string_view name) const {
    for (const auto& attribute : attributes_)
        if (NameOf(attribute) == name) return &attribute.value;
    return nullptr;
}

XmlElement& XmlElement::AppendChild(std::string_view name) {
    children_.push_back(std::make_unique<XmlElement>(name));
    return *children_.back();
}

XmlElement* XmlElement::FindChild(std::string_view name) {
    for (auto& child : children_)
        if (child->Name() == name) return child.get();
    return nullptr;
}

XmlElement& XmlElement::Child(std::string_view name) {
    if (XmlElement* found = FindChild(name)) return *found;
    return AppendChild(name);
}

void XmlElement::AppendSerializedChild(std::string_view encoded, int childDepth) {
    std::string& block = serialized_.Block();
    block += kXmlLineBreak;
    AppendIndent(block, childDepth);
    block.append(encoded);
    ++serializedCount_;
}

void XmlElement::Emit(std::string& out, int depth, std::ostream* stream, const XmlElement* cut,
                      size_t* cutAt) const {
    out += '<';
    AppendName(out, name_);
    for (const auto& attribute : attributes_) {
        out += ' ';
        AppendName(out, NameOf(attribute));
        out += "=\"";
        Escape(attribute.value, true, out, true);
        out += '"';
    }
    const bool hasChildren = serializedCount_ > 0 || !children_.empty() || this == cut;
    if (!hasChildren && text_.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (!hasChildren) {
        Escape(text_, false, out, true);
    } else {
        if (this == cut) {
            *cutAt = out.size();
        } else if (stream) {
            stream->write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
            serialized_.WriteTo(*stream);
        } else {
            serialized_.AppendTo(out);
        }
        for (const auto& child : children_) {
            out += kXmlLineBreak;
            AppendIndent(out, depth + 1);
            child->Emit(out, depth + 1, stream, cut, cutAt);
        }
        out += kXmlLineBreak;
        AppendIndent(out, depth);
    }
    out += "</";
    AppendName(out, name_);
    out += '>';
}

void XmlElement::Write(std::ostream& out, int depth) const {
    std::string buffer;
    Emit(buffer, depth, &out);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

std::string XmlElement::Serialize(int depth) const {
    std::string out;
    Emit(out, depth, nullptr);
    return out;
}

void XmlElement::SplitAround(const XmlElement& at, int depth, std::string& before, std::string& after) const {
    std::string out;
    size_t cutAt = std::string::npos;
    Emit(out, depth, nullptr, &at, &cutAt);
    if (cutAt == std::string::npos) throw std::logic_error("XmlElement::SplitAround: not a descendant");
    before = out.substr(0, cutAt);
    after = out.substr(cutAt);
}

char* XmlElementWriter::Room(size_t bytes) {
    if (out_.size() - used_ < bytes) out_.resize(std::max(out_.size() * 2, used_ + bytes + 1024));
    return out_.data() + used_;
}

void XmlElementWriter::Start(std::string_view name, int depth) {
    used_ = 0;
    open_.clear();
    depth_ = depth;
    StartTag(name, false);
}

void XmlElementWriter::StartTag(std::string_view name, bool onNewLine) {
    std::string spare;
    const std::string_view encoded = EncodedName(name, spare);
    char* p = Room(2 + Indent() + 1 + encoded.size());
    if (onNewLine) p = PutBreak(p);
    *p++ = '<';
    const size_t nameAt = static_cast<size_t>(p - out_.data());
    p = Put(p, encoded);
    used_ = static_cast<size_t>(p - out_.data());
    open_.push_back({nameAt, encoded.size(), false});
}

void XmlElementWriter::Open(int level, std::string_view name) {
    while (open_.size() > static_cast<size_t>(level)) FinishInnermost();
    OpenElement& parent = open_.back();
    if (!parent.hasChildren) {
        *Room(1) = '>';
        ++used_;
        parent.hasChildren = true;
    }
    StartTag(name, true);
}

void XmlElementWriter::Attribute(std::string_view name, std::string_view value) {
    std::string spare;
    const std::string_view encoded = EncodedName(name, spare);
    char* p = Room(encoded.size() + 4 + value.size() * kEscapedPerByte);
    *p++ = ' ';
    p = Put(p, encoded);
    *p++ = '=';
    *p++ = '"';
    p = EscapeAt(p, value, true, true);
    *p++ = '"';
    used_ = static_cast<size_t>(p - out_.data());
}

void XmlElementWriter::TextElement(int level, std::string_view name, std::string_view text) {
    Open(level, name);
    if (text.empty()) return;  // finished as an empty-element tag
    const OpenElement element = open_.back();
    open_.pop_back();
    char* p = Room(1 + text.size() * kEscapedPerByte + 3 + element.nameSize);
    *p++ = '>';
    p = EscapeAt(p, text, false, true);
    used_ = static_cast<size_t>(PutEndTag(p, element) - out_.data());
}

void XmlElementWriter::FinishInnermost() {
    const OpenElement element = open_.back();
    open_.pop_back();
    if (!element.hasChildren) {
        used_ = static_cast<size_t>(Put(Room(2), "/>") - out_.data());
        return;
    }
    char* p = Room(2 + Indent() + 3 + element.nameSize);
    used_ = static_cast<size_t>(PutEndTag(PutBreak(p), element) - out_.data());
}

char* XmlElementWriter::PutBreak(char* p) const {
    const size_t indent = Indent();
    p = Put(p, kXmlLineBreak);
    std::memset(p, ' ', indent);
    return p + indent;
}

char* XmlElementWriter::PutEndTag(char* p, const OpenElement& element) const {
    p = Put(p, "</");
    p = Put(p, std::string_view(out_.data() + element.nameAt, element.nameSize));
    *p++ = '>';
    return p;
}

std::string_view XmlElementWriter::Finish() {
    while (!open_.empty()) FinishInnermost();
    return std::string_view(out_.data(), used_);
}

std::string EscapeXmlAttribute(std::string_view value) {
    std::string out;
    Escape(value, true, out, false);
    return out;
}

std::string EscapeXmlText(std::string_view value) {
    std::string out;
    Escape(value, false, out, false);
    return out;
}

long FirstXmlIllegalChar(std::string_view value) {
    size_t pos = 0;
    // Eight bytes at a time while all are 0x20..0x7F.
    for (; pos + 8 <= value.size(); pos += 8) {
        uint64_t word;
        std::memcpy(&word, value.data() + pos, 8);
        if (!AllPrintableAscii(word)) break;
    }
    while (pos < value.size()) {
        const unsigned char c = static_cast<unsigned char>(value[pos]);
        if (c >= 0x20 && c < 0x80) {
            ++pos;
            continue;
        }
        char32_t cp = NextCodePoint(value, pos);
        if (!IsXmlChar(cp)) return static_cast<long>(cp);
    }
    return -1;
}

std::string ReplaceXmlIllegalChars(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t pos = 0; pos < value.size();) {
        size_t start = pos;
        char32_t cp = NextCodePoint(value, pos);
        if (!IsXmlChar(cp))
            out += ' ';
        else
            out.append(value.substr(start, pos - start));
    }
    return out;
}

}  // namespace quill
