// Element tree and serializer of the tax document.
#include "document/xml_tree.h"

#include <ostream>

#include "common/encoding.h"
#include "common/text.h"

namespace quill {

namespace {

// Characters outside XML 1.0's Char production: controls other than tab, LF
// and CR, surrogates, U+FFFE and U+FFFF.
bool IsXmlIllegal(char32_t cp) {
    return (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) || (cp >= 0xD800 && cp <= 0xDFFF) ||
           cp == 0xFFFE || cp == 0xFFFF;
}

std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// Printable ASCII that stands for itself in text and attributes.
bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"'; }

void Escape(std::string_view value, bool attribute, std::string& out) {
    for (size_t pos = 0; pos < value.size();) {
        size_t start = pos;
        while (pos < value.size() && IsPlain(static_cast<unsigned char>(value[pos]))) ++pos;
        if (pos > start) {
            out.append(value, start, pos - start);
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
                if (IsXmlIllegal(cp))
                    out += ' ';
                else
                    out.append(value.substr(start, pos - start));
        }
    }
}

}  // namespace

void XmlElement::SetAttribute(const std::string& name, const std::string& value) {
    for (auto& attribute : attributes_)
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    attributes_.emplace_back(name, value);
}

const std::string* XmlElement::Attribute(std::string_view name) const {
    for (const auto& attribute : attributes_)
        if (attribute.first == name) return &attribute.second;
    return nullptr;
}

XmlElement& XmlElement::AppendChild(const std::string& name) {
    children_.push_back(std::make_unique<XmlElement>(name));
    return *children_.back();
}

XmlElement* XmlElement::FindChild(std::string_view name) {
    for (auto& child : children_)
        if (child->Name() == name) return child.get();
    return nullptr;
}

XmlElement& XmlElement::Child(const std::string& name) {
    if (XmlElement* found = FindChild(name)) return *found;
    return AppendChild(name);
}

void XmlElement::AppendSerializedChild(std::string_view encoded, int childDepth) {
    serialized_ += kXmlLineBreak;
    serialized_ += Indent(childDepth);
    serialized_.append(encoded);
    ++serializedCount_;
}

bool XmlElement::SerializeTreeChild(const XmlElement* child, int childDepth) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == child) {
            AppendSerializedChild((*it)->Serialize(childDepth), childDepth);
            children_.erase(it);
            return true;
        }
    return false;
}

namespace {

// The two sinks of serializing: a byte string (a line) and a stream (the
// whole document, whose serialized lines are not copied again).
void Put(std::string& out, std::string_view bytes) { out.append(bytes); }
void Put(std::ostream& out, std::string_view bytes) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

}  // namespace

template <class Out>
void XmlElement::Emit(Out& out, int depth) const {
    std::string head = "<" + name_;
    for (const auto& [name, value] : attributes_) {
        head += ' ';
        head += name;
        head += "=\"";
        Escape(value, true, head);
        head += '"';
    }
    bool hasChildren = serializedCount_ > 0 || !children_.empty();
    if (!hasChildren && text_.empty()) {
        head += "/>";
        Put(out, EncodeWindows1251(head));
        return;
    }
    head += '>';
    if (!hasChildren) {
        Escape(text_, false, head);
        head += "</";
        head += name_;
        head += '>';
        Put(out, EncodeWindows1251(head));
        return;
    }
    Put(out, EncodeWindows1251(head));
    Put(out, serialized_);
    const std::string childIndent = kXmlLineBreak + Indent(depth + 1);
    for (const auto& child : children_) {
        Put(out, childIndent);
        child->Emit(out, depth + 1);
    }
    Put(out, kXmlLineBreak);
    Put(out, Indent(depth));
    Put(out, EncodeWindows1251("</" + name_ + ">"));
}

void XmlElement::Write(std::ostream& out, int depth) const { Emit(out, depth); }

std::string XmlElement::Serialize(int depth) const {
    std::string out;
    Emit(out, depth);
    return out;
}

std::string EscapeXmlAttribute(std::string_view value) {
    std::string out;
    Escape(value, true, out);
    return out;
}

std::string EscapeXmlText(std::string_view value) {
    std::string out;
    Escape(value, false, out);
    return out;
}

long FirstXmlIllegalChar(std::string_view value) {
    for (size_t pos = 0; pos < value.size();) {
        char32_t cp = NextCodePoint(value, pos);
        if (IsXmlIllegal(cp)) return static_cast<long>(cp);
    }
    return -1;
}

std::string ReplaceXmlIllegalChars(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t pos = 0; pos < value.size();) {
        size_t start = pos;
        char32_t cp = NextCodePoint(value, pos);
        if (IsXmlIllegal(cp))
            out += ' ';
        else
            out.append(value.substr(start, pos - start));
    }
    return out;
}

}  // namespace quill
