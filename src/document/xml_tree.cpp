// Element tree and serializer of the tax document.
#include "document/xml_tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "common/encoding.h"
#include "common/text.h"

namespace quill {

namespace {

// Element and attribute names come from the program, a few dozen in all:
// their windows-1251 bytes are encoded once per thread and kept in a small
// open table, found by a hash of their first and last eight bytes and their
// length (cheaper than hashing every byte); whole names are compared.
class NameTable {
public:
    void Append(std::string& out, std::string_view name) {
        size_t at = Hash(name);
        for (size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) % kSlots) {
            Entry& entry = entries_[at];
            if (!entry.used) {
                if (used_ >= kSlots / 2) break;
                entry = {true, std::string(name), EncodeWindows1251(name)};
                ++used_;
                out += entry.encoded;
                return;
            }
            if (entry.name == name) {
                out += entry.encoded;
                return;
            }
        }
        out += EncodeWindows1251(name);  // more names than the program has: not kept
    }

private:
    static constexpr size_t kSlots = 128;
    struct Entry {
        bool used = false;
        std::string name, encoded;
    };
    static size_t Hash(std::string_view s) {
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, s.data(), std::min<size_t>(s.size(), 8));
        if (s.size() > 8) std::memcpy(&tail, s.data() + s.size() - 8, 8);
        const uint64_t mixed = (head ^ (tail << 29 | tail >> 35) ^ s.size()) * 0x9E3779B97F4A7C15u;
        return static_cast<size_t>(mixed >> 57);  // the top seven bits: 0..kSlots-1
    }

    std::array<Entry, kSlots> entries_;
    size_t used_ = 0;
};

void AppendName(std::string& out, std::string_view name) {
    thread_local NameTable table;
    table.Append(out, name);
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

// Escapes the UTF-8 value and appends it to out, in UTF-8 or, with
// windows1251, as windows-1251 bytes in the same pass.
void Escape(std::string_view value, bool attribute, std::string& out, bool windows1251) {
    for (size_t pos = 0; pos < value.size();) {
        size_t start = pos;
        while (pos < value.size() && IsPlain(static_cast<unsigned char>(value[pos]))) ++pos;
        if (pos > start) {
            out.append(value.data() + start, pos - start);
            continue;
        }
        char32_t cp = NextCodePoint(value, pos);
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += '"';
            break;
        // Kept as references in attributes so that a reader's value
        // normalisation does not turn them into spaces.
        case 0x09: out += attribute ? "&#9;" : "\t"; break;
        case 0x0A: out += attribute ? "&#10;" : "\n"; break;
        case 0x0D: out += "&#13;"; break;
        default:
            if (!IsXmlChar(cp))
                out += ' ';
            else if (windows1251)
                AppendWindows1251(out, cp);
            else
                out.append(value.data() + start, pos - start);
        }
    }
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

void XmlElement::AppendSerializedChildren(std::string_view bytes, size_t count) {
    // In pieces, as the spool's blocks take them.
    constexpr size_t kPiece = size_t(8) << 10;
    for (size_t at = 0; at < bytes.size(); at += kPiece) serialized_.Block().append(bytes.substr(at, kPiece));
    serializedCount_ += count;
}

std::string XmlElement::SerializedChildren() const {
    std::string bytes;
    serialized_.AppendTo(bytes);
    return bytes;
}

void XmlElement::Emit(std::string& out, int depth, std::ostream* stream) const {
    out += '<';
    AppendName(out, name_);
    for (const auto& attribute : attributes_) {
        out += ' ';
        AppendName(out, NameOf(attribute));
        out += "=\"";
        Escape(attribute.value, true, out, true);
        out += '"';
    }
    bool hasChildren = serializedCount_ > 0 || !children_.empty();
    if (!hasChildren && text_.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (!hasChildren) {
        Escape(text_, false, out, true);
    } else {
        if (stream) {
            stream->write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
            serialized_.WriteTo(*stream);
        } else {
            serialized_.AppendTo(out);
        }
        for (const auto& child : children_) {
            out += kXmlLineBreak;
            AppendIndent(out, depth + 1);
            child->Emit(out, depth + 1, stream);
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

void XmlElementWriter::Start(std::string_view name, int depth) {
    out_.clear();
    open_.clear();
    depth_ = depth;
    out_ += '<';
    open_.push_back({out_.size(), 0, false});
    AppendName(out_, name);
    open_.back().nameSize = out_.size() - open_.back().nameAt;
}

void XmlElementWriter::Open(int level, std::string_view name) {
    while (open_.size() > static_cast<size_t>(level)) FinishInnermost();
    OpenElement& parent = open_.back();
    if (!parent.hasChildren) {
        out_ += '>';
        parent.hasChildren = true;
    }
    out_ += kXmlLineBreak;
    AppendIndent(out_, depth_ + level);
    out_ += '<';
    const size_t nameAt = out_.size();
    AppendName(out_, name);
    open_.push_back({nameAt, out_.size() - nameAt, false});
}

void XmlElementWriter::Attribute(std::string_view name, std::string_view value) {
    out_ += ' ';
    AppendName(out_, name);
    out_ += "=\"";
    Escape(value, true, out_, true);
    out_ += '"';
}

void XmlElementWriter::TextElement(int level, std::string_view name, std::string_view text) {
    Open(level, name);
    if (text.empty()) return;  // finished as an empty-element tag
    const OpenElement element = open_.back();
    open_.pop_back();
    out_ += '>';
    Escape(text, false, out_, true);
    out_ += "</";
    out_.append(out_, element.nameAt, element.nameSize);
    out_ += '>';
}

void XmlElementWriter::FinishInnermost() {
    const OpenElement element = open_.back();
    open_.pop_back();
    if (!element.hasChildren) {
        out_ += "/>";
        return;
    }
    out_ += kXmlLineBreak;
    AppendIndent(out_, depth_ + static_cast<int>(open_.size()));
    out_ += "</";
    out_.append(out_, element.nameAt, element.nameSize);
    out_ += '>';
}

std::string_view XmlElementWriter::Finish() {
    while (!open_.empty()) FinishInnermost();
    return out_;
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
    for (size_t pos = 0; pos < value.size();) {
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
