// The quick scanner feeding libxml2's schema check, for valid documents.
#include "validation/quick_schema_check.h"

#include <libxml/dict.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "validation/windows1251_handler.h"

namespace quill {

namespace {

// Ends the quick check: the full way decides.
struct Unsure {};

enum class Encoding { Utf8, Windows1251, Other };

// The encoding the XML declaration at the start names; UTF-8 without one.
Encoding DeclaredEncoding(std::string_view text) {
    if (text.substr(0, 5) != "<?xml") return Encoding::Utf8;
    const std::string_view head = text.substr(0, std::min<size_t>(text.find("?>"), 200));
    const size_t key = head.find("encoding");
    if (key == std::string_view::npos) return Encoding::Utf8;
    const size_t open = head.find_first_of("\"'", key);
    if (open == std::string_view::npos) return Encoding::Other;
    const size_t close = head.find(head[open], open + 1);
    if (close == std::string_view::npos) return Encoding::Other;
    std::string name(head.substr(open + 1, close - open - 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "utf-8") return Encoding::Utf8;
    if (name == "windows-1251") return Encoding::Windows1251;
    return Encoding::Other;
}

// The scanner's events as libxml2's SAX2 parser hands them to the plugged
// schema check: names without a namespace, kept in a dictionary for as long
// as the check may point at them, and each "&" of an attribute value written
// as "&#38;", as the parser writes it when it does not substitute entities.
class SchemaFeed : public TSaxHandler {
public:
    // `dict` must outlive the schema check's context.
    SchemaFeed(xmlSAXHandlerPtr sax, void* userData, const int& errors, xmlDictPtr dict)
        : sax_(sax), userData_(userData), errors_(errors), dict_(dict) {}
    SchemaFeed(const SchemaFeed&) = delete;
    SchemaFeed& operator=(const SchemaFeed&) = delete;

    void OnStart(std::string_view name, int, const TSaxAttribute* attributes) override {
        tuples_.clear();
        size_t count = 0;
        for (const TSaxAttribute* a = attributes; !a->Name.empty(); ++a) ++count;
        if (values_.size() < count) values_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            std::string_view value = attributes[i].Value;
            if (value.find('&') != std::string_view::npos) {
                std::string& escaped = values_[i];
                escaped.clear();
                for (const char c : value) {
                    if (c == '&')
                        escaped += "&#38;";
                    else
                        escaped += c;
                }
                value = escaped;
            }
            const auto* begin = reinterpret_cast<const xmlChar*>(value.data());
            tuples_.insert(tuples_.end(), {Intern(attributes[i].Name), nullptr, nullptr, begin, begin + value.size()});
        }
        sax_->startElementNs(userData_, Intern(name), nullptr, nullptr, 0, nullptr, static_cast<int>(count), 0,
                             tuples_.data());
        Check();
    }
    void OnEnd(std::string_view name, int) override {
        sax_->endElementNs(userData_, Intern(name), nullptr, nullptr);
        Check();
    }
    void OnText(std::string_view text) override {
        for (size_t at = 0; at < text.size(); at += INT_MAX) {
            const size_t n = std::min<size_t>(text.size() - at, INT_MAX);
            sax_->characters(userData_, reinterpret_cast<const xmlChar*>(text.data() + at), static_cast<int>(n));
        }
        Check();
    }
    void Restart() override { throw Unsure{}; }

private:
    const xmlChar* Intern(std::string_view name) {
        const xmlChar* interned =
            xmlDictLookup(dict_, reinterpret_cast<const xmlChar*>(name.data()), static_cast<int>(name.size()));
        if (interned == nullptr) throw Unsure{};
        return interned;
    }
    void Check() const {
        if (errors_ != 0) throw Unsure{};
    }

    xmlSAXHandlerPtr sax_;
    void* userData_;
    const int& errors_;
    xmlDictPtr dict_;
    std::vector<const xmlChar*> tuples_;  // localname, prefix, URI, value, end
    std::vector<std::string> values_;
};

void CountError(void* errors, xmlErrorPtr error) {
    if (error != nullptr && error->level >= XML_ERR_ERROR) ++*static_cast<int*>(errors);
}

// Feeds the document to the scanner, converted to UTF-8 piece by piece when
// it is in windows-1251; false once the scanner is unsure.
bool Scan(std::string_view text, Encoding encoding, TQuickXmlScanner& scanner) {
    if (encoding == Encoding::Utf8) return scanner.Feed(text) && scanner.Finish();
    constexpr size_t kPiece = size_t(1) << 16;
    std::string utf8(kPiece * 3, '\0');  // a byte gives three at most
    for (size_t at = 0; at < text.size();) {
        int in = static_cast<int>(std::min(kPiece, text.size() - at));
        int out = static_cast<int>(utf8.size());
        const int status = Windows1251ToUtf8(reinterpret_cast<unsigned char*>(utf8.data()), &out,
                                             reinterpret_cast<const unsigned char*>(text.data() + at), &in);
        if (status != 0) return false;  // a byte without a character
        if (!scanner.Feed(std::string_view(utf8.data(), static_cast<size_t>(out)))) return false;
        at += static_cast<size_t>(in);
    }
    return scanner.Finish();
}

}  // namespace

TQuickXmlOptions TaxFileScanOptions(std::string_view convertedFrom) {
    TQuickXmlOptions options;
    options.ConvertedFrom = convertedFrom;
    options.CyrillicNames = true;
    options.CarriageReturns = true;
    options.NoNamespaces = true;
    return options;
}

bool QuickValid(std::string_view text, xmlSchemaPtr schema, int maxDepth) {
    const Encoding encoding = DeclaredEncoding(text);
    if (encoding == Encoding::Other) return false;
    xmlDictPtr dict = xmlDictCreate();
    if (dict == nullptr) return false;
    xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
    if (validator == nullptr) {
        xmlDictFree(dict);
        return false;
    }
    int errors = 0;
    xmlSchemaSetValidStructuredErrors(validator, CountError, &errors);
    xmlSAXHandler base{};
    base.initialized = XML_SAX2_MAGIC;
    xmlSAXHandlerPtr sax = &base;
    void* userData = nullptr;
    xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(validator, &sax, &userData);
    bool valid = false;
    if (plug != nullptr) {
        try {
            SchemaFeed feed(sax, userData, errors, dict);
            const TQuickXmlOptions options =
                TaxFileScanOptions(encoding == Encoding::Windows1251 ? "windows-1251" : "");
            TQuickXmlScanner scanner(feed, maxDepth, [] { throw Unsure{}; }, options);
            valid = Scan(text, encoding, scanner);
        } catch (const Unsure&) {
            valid = false;
        }
        xmlSchemaSAXUnplug(plug);
    }
    valid = valid && errors == 0 && xmlSchemaIsValid(validator) == 1;
    xmlSchemaFreeValidCtxt(validator);
    xmlDictFree(dict);
    return valid;
}

}  // namespace quill
