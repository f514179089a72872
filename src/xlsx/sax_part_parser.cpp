// libxml2's SAX2 push parser over a part inflated on a second thread, with
// the refusals of sax_part_parser.h.
#include "xlsx/sax_part_parser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "xlsx/part_prefetch.h"
#include "xlsx/quick_xml_scanner.h"
#include "xlsx/xlsx_error.h"

namespace quill {

namespace {

std::string_view View(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

void SilentGenericError(void*, const char*, ...) {}

}  // namespace

// The SAX2 callbacks. An exception never passes through libxml2: it is kept,
// the parser is stopped, and Parse raises it when libxml2 has returned.
struct TSaxCallbacks {
    xmlParserCtxtPtr Context = nullptr;
    const TSaxPartParser& Owner;
    TSaxHandler& Handler;
    int Depth = 0;
    std::vector<TSaxAttribute> Attributes;
    std::vector<std::string> Unescaped;  // attribute values that held "&"
    std::exception_ptr Error;
    std::string ParserError;  // libxml2's first error message

    template <class F>
    void Guarded(F f) {
        if (Error) return;
        try {
            f();
        } catch (...) {
            Error = std::current_exception();
            xmlStopParser(Context);
        }
    }

    // Without entity substitution libxml2 hands over each "&" of an attribute
    // value as "&#38;" (every other reference is resolved).
    std::string_view AttributeValue(const char* begin, const char* end, size_t index) {
        const std::string_view raw(begin, static_cast<size_t>(end - begin));
        if (raw.find('&') == std::string_view::npos) return raw;
        std::string& out = Unescaped[index];
        out.clear();
        for (size_t i = 0; i < raw.size();) {
            if (raw.compare(i, 5, "&#38;") == 0) {
                out += '&';
                i += 5;
            } else {
                out += raw[i++];
            }
        }
        return out;
    }

    static void OnStart(void* data, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int attributeCount, int, const xmlChar** attributes) {
        auto* self = static_cast<TSaxCallbacks*>(data);
        self->Guarded([&] {
            self->Owner.CheckDepth(self->Depth);
            self->Attributes.clear();
            // Sized before any view into it is taken.
            if (self->Unescaped.size() < static_cast<size_t>(attributeCount))
                self->Unescaped.resize(static_cast<size_t>(attributeCount));
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar* const* a = attributes + 5 * i;  // local name, prefix, URI, value, end
                self->Attributes.push_back(
                    {View(a[0]), self->AttributeValue(reinterpret_cast<const char*>(a[3]),
                                                      reinterpret_cast<const char*>(a[4]), static_cast<size_t>(i))});
            }
            self->Attributes.push_back({});
            self->Handler.OnStart(View(localName), self->Depth, self->Attributes.data());
            ++self->Depth;
        });
    }
    static void OnEnd(void* data, const xmlChar* localName, const xmlChar*, const xmlChar*) {
        auto* self = static_cast<TSaxCallbacks*>(data);
        self->Guarded([&] {
            --self->Depth;
            self->Handler.OnEnd(View(localName), self->Depth);
        });
    }
    static void OnText(void* data, const xmlChar* text, int length) {
        auto* self = static_cast<TSaxCallbacks*>(data);
        self->Guarded([&] {
            self->Handler.OnText(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
        });
    }
    // A document type declaration is refused before its internal subset is
    // read: no entity of it is ever declared, expanded or fetched.
    static void OnDoctype(void* data, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto* self = static_cast<TSaxCallbacks*>(data);
        self->Guarded([&] {
            self->Owner.Fail("declares a document type (and with it any entity declaration), which is not allowed");
        });
    }
    static void OnReference(void* data, const xmlChar*) {
        auto* self = static_cast<TSaxCallbacks*>(data);
        self->Guarded([&] { self->Owner.Fail("refers to an entity, which is not allowed"); });
    }
    static void OnError(void* data, xmlErrorPtr error) {
        auto* self = static_cast<TSaxCallbacks*>(data);
        if (!error || error->level < XML_ERR_ERROR || !self->ParserError.empty()) return;
        std::string message = error->message ? error->message : "malformed XML";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        self->ParserError = message + " (line " + std::to_string(error->line) + ")";
    }
};

TSaxPartParser::TSaxPartParser(const TZipPackage& package, std::string_view partName, uint64_t maxBytes)
    : FPackage(package), FPartName(partName), FMaxBytes(maxBytes), FStream(package.OpenPart(partName, maxBytes)) {}

TSaxPartParser::~TSaxPartParser() = default;

void TSaxPartParser::Reopen() {
    if (FRead) FStream = FPackage.OpenPart(FPartName, FMaxBytes);
    FRead = true;
}

double TSaxPartParser::Progress() const {
    const uint64_t size = FStream->DeclaredSize();
    return size == 0 ? 1.0 : double(FStream->BytesRead()) / double(size);
}

void TSaxPartParser::CheckDepth(int depth) const {
    if (depth > kMaxDepth) Fail("nests its XML more than " + std::to_string(kMaxDepth) + " levels deep");
}

void TSaxPartParser::Parse(TSaxHandler& handler) {
    if (ParseQuick(handler)) return;
    handler.Restart();
    ParseFull(handler);
}

std::unique_ptr<TPartPrefetch> TSaxPartParser::StartQuickReading() {
    Reopen();
    // The scanner gives up on a tag over the attribute limit itself; the
    // guarded reading that follows then refuses the part.
    FStream->LeaveAttributesUnchecked();
    return std::make_unique<TPartPrefetch>(*FStream);
}

uint64_t TSaxPartParser::DeclaredSize() const { return FStream->DeclaredSize(); }

bool TSaxPartParser::ParseQuick(TSaxHandler& handler) {
    TQuickXmlScanner scanner(handler, kMaxDepth, [this] { CheckDepth(kMaxDepth + 1); });
    const std::unique_ptr<TPartPrefetch> prefetch = StartQuickReading();
    for (;;) {
        const std::string_view chunk = prefetch->Next();  // raises the stream's error
        if (chunk.empty()) return scanner.Finish();
        if (!scanner.Feed(chunk)) return false;
    }
}

void TSaxPartParser::Fail(const std::string& reason) const { FailAtCell({}, reason); }

void TSaxPartParser::FailAtCell(const std::string& cell, const std::string& reason) const {
    EXLSXError error(FPackage.FileName(), "the part \"" + PartName() + "\" " + reason);
    error.Place().Part = PartName();
    error.Place().Cell = cell;
    throw error;
}

void TSaxPartParser::ParseFull(TSaxHandler& handler) {
    Reopen();
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &TSaxCallbacks::OnStart;
    sax.endElementNs = &TSaxCallbacks::OnEnd;
    sax.characters = &TSaxCallbacks::OnText;
    sax.ignorableWhitespace = &TSaxCallbacks::OnText;
    sax.cdataBlock = &TSaxCallbacks::OnText;
    sax.internalSubset = &TSaxCallbacks::OnDoctype;
    sax.reference = &TSaxCallbacks::OnReference;
    sax.serror = &TSaxCallbacks::OnError;
    TSaxCallbacks callbacks{nullptr, *this, handler, 0, {}, {}, {}, {}};

    // libxml2 prints some failures (encoding errors) through its generic
    // handler; they are silenced while the part is read.
    const xmlGenericErrorFunc savedGeneric = xmlGenericError;
    void* const savedGenericContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, &SilentGenericError);
    struct TRestore {
        xmlGenericErrorFunc Function;
        void* Context;
        ~TRestore() { xmlSetGenericErrorFunc(Context, Function); }
    } restore{savedGeneric, savedGenericContext};

    TPartPrefetch prefetch(*FStream);
    std::string_view chunk = prefetch.Next();  // raises the stream's error
    // The first bytes go to the parser's set-up, which tells the encoding by them.
    const size_t head = std::min<size_t>(chunk.size(), 4);
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlCreatePushParserCtxt(&sax, &callbacks, chunk.data(), static_cast<int>(head), PartName().c_str()),
        xmlFreeParserCtxt);
    if (!context) Fail("its XML parser cannot be set up");
    callbacks.Context = context.get();
    // No network, no DTD loading, no entity substitution.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET);
    chunk.remove_prefix(head);
    for (bool last = false; !last;) {
        if (chunk.empty()) {
            chunk = prefetch.Next();
            last = chunk.empty();
        }
        xmlParseChunk(context.get(), chunk.data(), static_cast<int>(chunk.size()), last ? 1 : 0);
        chunk = {};
        if (callbacks.Error) std::rethrow_exception(callbacks.Error);
        if (!callbacks.ParserError.empty()) Fail("is not well-formed XML: " + callbacks.ParserError);
    }
    if (!context->wellFormed || !context->nsWellFormed)
        Fail("is not well-formed XML: " +
             (callbacks.ParserError.empty() ? std::string("unreadable") : callbacks.ParserError));
}

}  // namespace quill
