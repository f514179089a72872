// TXSDValidator over libxml2. A document is read as a stream of SAX events
// and never built as a tree: when it is loaded (well-formedness, DOCTYPE
// refusal, depth limit, the attributes of its document element), and when it
// is validated, with the schema plugged into the event stream. Loaded by
// ParseXmlHead, it is read only up to its document element first, and the
// validating pass makes the load's checks as well.
#include "validation/xsd_validator.h"

#include "common/platform.h"
#include "validation/markup_limits.h"
#include "validation/quick_schema_check.h"
#include "validation/schema_messages.h"
#include "validation/windows1251_handler.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace quill {

namespace {

// The parser never reaches the network; entities are not substituted and no
// DTD is loaded (neither option is set).
constexpr int kParseOptions = XML_PARSE_NONET;
// Element nesting allowed in a loaded document (the tax files nest 6 deep).
constexpr int kMaxDepth = 100;
// Attributes allowed on one element (the tax files have at most 22).
constexpr std::size_t kMaxAttributes = 256;
constexpr std::size_t kChunkSize = std::size_t{1} << 16;

std::string TrimMessage(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string WithLine(int line, const std::string& text) {
    return line > 0 ? "Строка " + std::to_string(line) + ": " + text : text;
}

// Collects libxml2's errors (not its warnings) while it is in scope: the
// first `limit` as texts with their line numbers, the rest only counted.
// Nothing reaches stderr meanwhile. libxml2 keeps these handlers per thread.
class ErrorCapture {
public:
    explicit ErrorCapture(std::size_t limit) : limit_(limit) {
        prevStructured_ = xmlStructuredError;
        prevStructuredContext_ = xmlStructuredErrorContext;
        prevGeneric_ = xmlGenericError;
        prevGenericContext_ = xmlGenericErrorContext;
        xmlSetStructuredErrorFunc(this, &ErrorCapture::OnError);
        xmlSetGenericErrorFunc(nullptr, &ErrorCapture::OnGeneric);
    }
    ~ErrorCapture() {
        xmlSetStructuredErrorFunc(prevStructuredContext_, prevStructured_);
        xmlSetGenericErrorFunc(prevGenericContext_, prevGeneric_);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    void Add(std::string text) {
        if (Keeps()) texts_.push_back(std::move(text));
        ++total_;
    }
    // Whether the next error is kept as text (the rest are only counted).
    bool Keeps() const { return texts_.size() < limit_; }
    std::size_t Total() const { return total_; }
    // Where the line of an error that carries none comes from (schema errors
    // found while the document streams by): the start line of the element
    // being checked, else the parser's position.
    void SetParser(xmlParserCtxtPtr parser) { parser_ = parser; }
    void SetElementLines(const std::vector<int>* lines) { elementLines_ = lines; }
    // Also hands every error that is not a schema error to `parserErrors`,
    // with the line a load's pass would give it.
    void SetParserErrors(ErrorCapture* parserErrors) { parserErrors_ = parserErrors; }

    // The collected texts, one per line, and how many more there were.
    std::string Text() const {
        std::string out;
        for (const auto& t : texts_) {
            if (!out.empty()) out += "\n";
            out += t;
        }
        if (total_ > texts_.size())
            out += "\n… и ещё ошибок: " + std::to_string(total_ - texts_.size()) + " (показаны первые " +
                   std::to_string(texts_.size()) + ")";
        return out;
    }

private:
    static void OnError(void* data, xmlErrorPtr error) {
        if (error == nullptr || error->level < XML_ERR_ERROR) return;
        auto* self = static_cast<ErrorCapture*>(data);
        ErrorCapture* parserErrors =
            self->parserErrors_ != nullptr && error->domain != XML_FROM_SCHEMASV ? self->parserErrors_ : nullptr;
        // Past the kept ones an error is only counted: its text is not built.
        if (!self->Keeps() && (parserErrors == nullptr || !parserErrors->Keeps())) {
            if (parserErrors != nullptr) ++parserErrors->total_;
            ++self->total_;
            return;
        }
        const std::string text = RussianSchemaMessage(TrimMessage(error->message));
        if (parserErrors != nullptr) {
            int line = error->line;
            if (line <= 0 && self->parser_ != nullptr) line = xmlSAX2GetLineNumber(self->parser_);
            parserErrors->Add(WithLine(line, text));
        }
        int line = error->line;
        if (line <= 0 && self->elementLines_ != nullptr && !self->elementLines_->empty())
            line = self->elementLines_->back();
        if (line <= 0 && self->parser_ != nullptr) line = xmlSAX2GetLineNumber(self->parser_);
        self->Add(WithLine(line, text));
    }
    static void OnGeneric(void*, const char*, ...) {}

    std::size_t limit_;
    std::vector<std::string> texts_;
    std::size_t total_ = 0;
    xmlParserCtxtPtr parser_ = nullptr;
    const std::vector<int>* elementLines_ = nullptr;
    ErrorCapture* parserErrors_ = nullptr;
    xmlStructuredErrorFunc prevStructured_;
    void* prevStructuredContext_;
    xmlGenericErrorFunc prevGeneric_;
    void* prevGenericContext_;
};

// While in scope, libxml2 may read local files only (schema includes).
class NoNetworkLoader {
public:
    NoNetworkLoader() : previous_(xmlGetExternalEntityLoader()) {
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    }
    ~NoNetworkLoader() { xmlSetExternalEntityLoader(previous_); }
    NoNetworkLoader(const NoNetworkLoader&) = delete;
    NoNetworkLoader& operator=(const NoNetworkLoader&) = delete;

private:
    xmlExternalEntityLoader previous_;
};

// What the loading pass learns about a document.
struct ScanState {
    xmlParserCtxtPtr ctxt = nullptr;
    bool doctype = false;
    int depth = 0;
    bool tooDeep = false;
    int tooDeepLine = 0;
    bool rootSeen = false;
    bool headOnly = false;  // stop at the document element
    int rootLine = 0;
    std::string rootNamespace;
    std::vector<std::pair<std::string, std::string>> rootAttributes;
};

// Without entity substitution libxml2 hands an attribute value over with each
// "&" of the text written as "&#38;" (all other references are resolved).
std::string UnescapeAmpersands(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        if (value.compare(i, 5, "&#38;") == 0) {
            out += '&';
            i += 5;
        } else {
            out += value[i++];
        }
    }
    return out;
}

void ScanStartElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                      int attributeCount, int, const xmlChar** attributes) {
    auto* scan = static_cast<ScanState*>(ctx);
    if (++scan->depth > kMaxDepth) {
        scan->tooDeep = true;
        scan->tooDeepLine = xmlSAX2GetLineNumber(scan->ctxt);
        xmlStopParser(scan->ctxt);
        return;
    }
    if (scan->rootSeen) return;
    scan->rootSeen = true;
    scan->rootLine = xmlSAX2GetLineNumber(scan->ctxt);
    scan->rootNamespace = uri ? reinterpret_cast<const char*>(uri) : "";
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* a = attributes + 5 * i;  // localname, prefix, URI, value, end
        if (a[2] != nullptr) continue;
        scan->rootAttributes.emplace_back(
            reinterpret_cast<const char*>(a[0]),
            UnescapeAmpersands({reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3])}));
    }
    if (scan->headOnly) xmlStopParser(scan->ctxt);
}

void ScanEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    --static_cast<ScanState*>(ctx)->depth;
}

// A DOCTYPE ends the load at once, before its internal subset is read: no
// entity of it is ever declared, expanded or fetched.
void ScanDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* scan = static_cast<ScanState*>(ctx);
    scan->doctype = true;
    xmlStopParser(scan->ctxt);
}

// Keeps the start lines of the open elements while the validator streams the
// document. The schema check of an element runs right after these handlers:
// at its start tag after ElementStarted, at its end tag after ElementEnded,
// so an ended element stays on the stack until the next event.
struct ElementLines {
    xmlParserCtxtPtr ctxt = nullptr;
    std::vector<int> lines;
    bool endPending = false;
    // The load's depth limit, when the load left it to this pass.
    bool checkDepth = false;
    int depth = 0;
    bool tooDeep = false;
    int tooDeepLine = 0;

    void SettleEnd() {
        if (endPending && !lines.empty()) lines.pop_back();
        endPending = false;
    }
};

void ElementStarted(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                    const xmlChar**) {
    auto* state = static_cast<ElementLines*>(ctx);
    state->SettleEnd();
    state->lines.push_back(xmlSAX2GetLineNumber(state->ctxt));
    if (state->checkDepth && ++state->depth > kMaxDepth) {
        state->tooDeep = true;
        state->tooDeepLine = state->lines.back();
        xmlStopParser(state->ctxt);
    }
}

void ElementEnded(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* state = static_cast<ElementLines*>(ctx);
    state->SettleEnd();
    state->endPending = true;
    --state->depth;
}

// Feeds the text to a push parser with the given handlers in chunks. Answers
// whether the parser found the text well-formed; its errors go to the
// ErrorCapture in scope.
bool PushParse(std::string_view text, xmlSAXHandlerPtr sax, void* userData, ScanState* scan, ElementLines* lines,
               ErrorCapture& errors) {
    const std::size_t head = std::min<std::size_t>(text.size(), 4);
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(sax, userData, text.data(), static_cast<int>(head), nullptr);
    if (ctxt == nullptr) throw EXSDError("Не удалось создать XML-анализатор");
    if (scan) scan->ctxt = ctxt;
    if (lines) lines->ctxt = ctxt;
    errors.SetParser(ctxt);
    xmlCtxtUseOptions(ctxt, kParseOptions);
    std::size_t pos = head;
    for (;;) {
        const std::size_t n = std::min(kChunkSize, text.size() - pos);
        const bool last = pos + n == text.size();
        xmlParseChunk(ctxt, text.data() + pos, static_cast<int>(n), last ? 1 : 0);
        pos += n;
        if (last || ctxt->instate == XML_PARSER_EOF || ctxt->disableSAX) break;
    }
    // Namespace errors (an undeclared prefix) count as not well-formed too.
    const bool wellFormed =
        ctxt->wellFormed != 0 && ctxt->nsWellFormed != 0 && !(scan && (scan->doctype || scan->tooDeep));
    errors.SetParser(nullptr);
    xmlFreeParserCtxt(ctxt);
    return wellFormed;
}

std::string TooDeepReason(int line) {
    return WithLine(
        line, "Вложенность элементов глубже " + std::to_string(kMaxDepth) + " уровней; такие документы не принимаются");
}

// `errors` holds what the parser found (at most the first one as text).
std::string MalformedReason(const ErrorCapture& errors) {
    return errors.Total() ? errors.Text() : "Документ не является корректным XML";
}

// The loading pass. On failure the reason goes to `reason`.
bool ScanDocument(std::string_view text, ScanState& scan, std::string& reason) {
    if (std::string refusal = CheckMarkupLimits(text, kMaxAttributes); !refusal.empty()) {
        reason = std::move(refusal);
        return false;
    }
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = ScanStartElement;
    sax.endElementNs = ScanEndElement;
    sax.internalSubset = ScanDoctype;
    ErrorCapture errors(1);
    const bool wellFormed = PushParse(text, &sax, &scan, &scan, nullptr, errors);
    if (scan.doctype) {
        reason =
            "Документ содержит объявление DTD (DOCTYPE); такие документы не принимаются, "
            "внешние сущности и DTD не читаются";
        return false;
    }
    if (scan.tooDeep) {
        reason = TooDeepReason(scan.tooDeepLine);
        return false;
    }
    if (!wellFormed || !scan.rootSeen) {
        reason = MalformedReason(errors);
        return false;
    }
    return true;
}

std::string NamespaceText(const std::string& ns) {
    return ns.empty() ? "без пространства имён" : "пространства имён '" + ns + "'";
}

}  // namespace

struct TXSDValidator::Schema {
    std::string targetNamespace;
    xmlDocPtr doc = nullptr;
    xmlSchemaPtr schema = nullptr;
    ~Schema() {
        if (schema) xmlSchemaFree(schema);
        if (doc) xmlFreeDoc(doc);
    }
};

struct TXSDValidator::Document {
    std::string text;
    ScanState scan;
    bool headOnly = false;  // well-formedness after the document element not checked yet
};

TXSDValidator::TXSDValidator() {
    xmlInitParser();
    RegisterWindows1251Handler();
}

TXSDValidator::~TXSDValidator() = default;

std::string ReadXmlFileBytes(const std::string& filename, std::size_t maxSize) {
    // Only regular files: a pipe or a device could block or never end.
    std::error_code ec;
    if (std::filesystem::exists(filename, ec) && !std::filesystem::is_regular_file(filename, ec))
        throw EXSDError("'" + filename + "' не является файлом");
    std::FILE* file = std::fopen(filename.c_str(), "rb");
    if (file == nullptr) throw EXSDError("Не удалось открыть файл '" + filename + "': " + std::strerror(errno));
    const auto tooLarge = [&] {
        std::fclose(file);
        return EXSDError("Файл '" + filename + "' больше допустимого размера (" + std::to_string(maxSize) + " байт)");
    };
    // Read straight into the text, the whole file at once when its size is
    // known (one byte more shows its end); reading goes on to the end either
    // way, so a file that grows meanwhile is read whole too.
    const std::size_t cap = maxSize < SIZE_MAX ? maxSize + 1 : maxSize;
    std::size_t room = 65536;
    if (const auto size = std::filesystem::file_size(filename, ec); !ec) {
        if (size > maxSize) throw tooLarge();
        room = static_cast<std::size_t>(size) + 1;
    }
    std::string text;
    text.reserve(std::min(room, cap));
    platform::AdviseLargePages(text.data(), text.capacity());
    text.resize(std::min(room, cap));
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (used >= cap) break;
            text.resize(std::min(std::max(used * 2, std::size_t{65536}), cap));
        }
        const std::size_t n = std::fread(text.data() + used, 1, text.size() - used, file);
        used += n;
        if (n == 0) break;
    }
    if (used > maxSize) throw tooLarge();
    text.resize(used);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) throw EXSDError("Не удалось прочитать файл '" + filename + "': " + std::strerror(error));
    return text;
}

bool TXSDValidator::AddXsdFile(const std::string& filename) {
    std::string text;
    try {
        text = ReadXmlFileBytes(filename, maxDocumentSize_);
    } catch (const EXSDError& e) {
        ERROR_STR = e.what();
        return false;
    }
    return LoadSchema(text, filename);
}

bool TXSDValidator::AddXsd(std::string_view xsdtxt) { return LoadSchema(xsdtxt, {}); }

bool TXSDValidator::LoadSchema(std::string_view text, const std::string& url) {
    if (text.size() > maxDocumentSize_ || text.size() > static_cast<std::size_t>(INT_MAX)) {
        ERROR_STR = "XSD-схема больше допустимого размера";
        return false;
    }
    ScanState scan;
    if (!ScanDocument(text, scan, ERROR_STR)) return false;

    ErrorCapture errors(TXSDValidator::kMaxReportedErrors);
    NoNetworkLoader noNetwork;
    auto entry = std::make_unique<Schema>();
    entry->doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), url.empty() ? nullptr : url.c_str(), nullptr,
                               kParseOptions);
    if (entry->doc == nullptr) {
        ERROR_STR = errors.Total() ? errors.Text() : "XSD-схема не является корректным XML";
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(entry->doc);
    if (xmlChar* ns = root ? xmlGetNoNsProp(root, BAD_CAST "targetNamespace") : nullptr) {
        entry->targetNamespace = reinterpret_cast<const char*>(ns);
        xmlFree(ns);
    }
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(entry->doc);
    if (parser == nullptr) throw EXSDError("Не удалось создать анализатор XSD-схемы");
    entry->schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (entry->schema == nullptr)
        throw EXSDError("XSD-схема не принята: " + (errors.Total() ? errors.Text() : std::string("ошибка схемы")));

    auto same = std::find_if(schemas_.begin(), schemas_.end(),
                             [&](const auto& s) { return s->targetNamespace == entry->targetNamespace; });
    if (same != schemas_.end())
        *same = std::move(entry);
    else
        schemas_.push_back(std::move(entry));
    return true;
}

bool TXSDValidator::ParseXmlFile(const std::string& filename) {
    std::string text;
    try {
        text = ReadXmlFileBytes(filename, maxDocumentSize_);
    } catch (const EXSDError& e) {
        document_.reset();
        ERROR_STR = e.what();
        return false;
    }
    return ParseXml(std::move(text));
}

bool TXSDValidator::ParseXml(std::string xmltxt) { return Load(std::move(xmltxt), false); }

bool TXSDValidator::ParseXmlHead(std::string xmltxt) { return Load(std::move(xmltxt), true); }

bool TXSDValidator::Load(std::string xmltxt, bool headOnly) {
    document_.reset();
    if (xmltxt.size() > maxDocumentSize_) {
        ERROR_STR = "XML-документ больше допустимого размера (" + std::to_string(maxDocumentSize_) + " байт)";
        return false;
    }
    auto document = std::make_unique<Document>();
    document->headOnly = headOnly;
    document->scan.headOnly = headOnly;
    if (!ScanDocument(xmltxt, document->scan, ERROR_STR)) return false;
    document->scan.ctxt = nullptr;
    document->text = std::move(xmltxt);
    document_ = std::move(document);
    return true;
}

std::optional<std::string> TXSDValidator::DocumentElementAttribute(std::string_view name) const {
    if (!document_) return std::nullopt;
    for (const auto& [n, value] : document_->scan.rootAttributes)
        if (n == name) return value;
    return std::nullopt;
}

bool TXSDValidator::Valid() {
    if (!document_) {
        if (ERROR_STR.empty()) ERROR_STR = "XML-документ не загружен";
        return false;
    }
    const std::string& ns = document_->scan.rootNamespace;
    auto found =
        std::find_if(schemas_.begin(), schemas_.end(), [&](const auto& s) { return s->targetNamespace == ns; });
    if (found == schemas_.end()) {
        // A malformed document is answered as such first, as its load would have.
        if (document_->headOnly) {
            ScanState scan;
            if (!ScanDocument(document_->text, scan, ERROR_STR)) {
                document_.reset();
                return false;
            }
        }
        ERROR_STR = WithLine(document_->scan.rootLine, "Нет XSD-схемы для элементов " + NamespaceText(ns));
        return false;
    }

    // A plain valid document is answered the quick way; anything else,
    // and every error, the full way.
    {
        ErrorCapture quiet(0);
        if (QuickValid(document_->text, (*found)->schema, kMaxDepth - 1)) return true;
    }
    ElementLines lines;
    lines.checkDepth = document_->headOnly;
    // Each capture takes libxml2's error handler while it lives: the one
    // made last (errors) gets every error and hands parser errors on.
    ErrorCapture parserErrors(1);
    ErrorCapture errors(kMaxReportedErrors);
    errors.SetElementLines(&lines.lines);
    if (document_->headOnly) errors.SetParserErrors(&parserErrors);
    xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt((*found)->schema);
    if (validator == nullptr) throw EXSDError("Не удалось создать контекст проверки");
    xmlSAXHandler base{};
    base.initialized = XML_SAX2_MAGIC;
    base.startElementNs = ElementStarted;
    base.endElementNs = ElementEnded;
    xmlSAXHandlerPtr sax = &base;
    void* userData = &lines;
    xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(validator, &sax, &userData);
    if (plug == nullptr) {
        xmlSchemaFreeValidCtxt(validator);
        throw EXSDError("Не удалось подключить проверку по схеме");
    }
    const bool wellFormed = PushParse(document_->text, sax, userData, nullptr, &lines, errors);
    xmlSchemaSAXUnplug(plug);
    // The load's verdicts come first, in its words.
    if (document_->headOnly && (lines.tooDeep || !wellFormed)) {
        xmlSchemaFreeValidCtxt(validator);
        ERROR_STR = lines.tooDeep ? TooDeepReason(lines.tooDeepLine) : MalformedReason(parserErrors);
        document_.reset();  // as a full load that failed leaves none
        return false;
    }
    const bool valid = wellFormed && errors.Total() == 0 && xmlSchemaIsValid(validator) == 1;
    xmlSchemaFreeValidCtxt(validator);
    if (valid) return true;
    ERROR_STR = errors.Total() ? errors.Text() : "Документ не соответствует XSD-схеме";
    return false;
}

}  // namespace quill
