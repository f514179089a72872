// Parses one XML file (an unzipped worksheet part) with several parsers and
// prints each one's wall time and element count: libxml2's xmlTextReader,
// libxml2's SAX2 push parser, expat (with and without namespace
// processing; when its headers are installed) and the loader's own quick
// scanner. The fastest pick for the worksheet
// loader is the one with the least time for the same elements.
//
//   bench_xml_sax_compare FILE.xml [ROUNDS]
#ifdef QUILLBOOK_HAVE_EXPAT
#include <expat.h>
#endif
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "xlsx/quick_xml_scanner.h"

namespace {

// The piece size for the parsers that are fed step by step; xmlTextReader gets the whole text at
// once.
constexpr size_t kChunk = 256 * 1024;

// Pulls node after node from the text in memory. The size is passed as an int, so the file must be
// smaller than 2 GiB.
size_t WithTextReader(const std::string& text) {
    xmlTextReaderPtr reader =
        xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    size_t elements = 0;
    // The call returns 1 for a node, 0 at the end and -1 on an error, so a malformed file simply
    // ends the count early.
    while (xmlTextReaderRead(reader) == 1)
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT) {
            ++elements;
            // the loader looks at every attribute of a cell
            int more = xmlTextReaderMoveToFirstAttribute(reader);
            // The values are thrown away, but fetching them puts their cost into the measured
            // time.
            while (more == 1) {
                (void)xmlTextReaderConstValue(reader);
                more = xmlTextReaderMoveToNextAttribute(reader);
            }
            xmlTextReaderMoveToElement(reader);
        }
    xmlFreeTextReader(reader);
    return elements;
}

// The context is the address of the counter in WithSax2. The attributes go unused here, though
// libxml2 has parsed them before the call.
void Sax2Start(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
               const xmlChar**) {
    ++*static_cast<size_t*>(ctx);
}

size_t WithSax2(const std::string& text) {
    xmlSAXHandler sax{};
    // Without this mark libxml2 treats the handler as SAX1 and never calls startElementNs, so the
    // count would stay 0. The other callbacks are null, so no tree is built.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = Sax2Start;
    size_t elements = 0;
    // The first four bytes go in here so that the encoding can be detected; the loop must
    // therefore go on at 4, or they would be parsed twice.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &elements, text.data(), 4, nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    for (size_t pos = 4; pos < text.size();) {
        const size_t n = std::min(kChunk, text.size() - pos);
        // The last argument is true only for the final piece and ends the document. A text of
        // 614,400 bytes goes in as 262,144, 262,144 and 90,108 bytes after the first four.
        xmlParseChunk(ctxt, text.data() + pos, static_cast<int>(n), pos + n == text.size());
        pos += n;
    }
    xmlFreeParserCtxt(ctxt);
    return elements;
}

#ifdef QUILLBOOK_HAVE_EXPAT
void ExpatStart(void* ctx, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(ctx); }

size_t WithExpat(const std::string& text, bool namespaces) {
    // With namespaces on, expat resolves each prefix and joins the URI and the local name with the
    // given separator; that extra work is what the two expat figures compare.
    XML_Parser parser = namespaces ? XML_ParserCreateNS(nullptr, '\x01') : XML_ParserCreate(nullptr);
    size_t elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetStartElementHandler(parser, ExpatStart);
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = std::min(kChunk, text.size() - pos);
        XML_Parse(parser, text.data() + pos, static_cast<int>(n), pos + n == text.size());
        pos += n;
    }
    XML_ParserFree(parser);
    return elements;
}
#endif

// Counts element starts and ignores the rest. Restart sets the count back to 0, so the result
// holds only the starts reported after it.
struct TCountStarts : quill::TSaxHandler {
    size_t Elements = 0;
    void OnStart(std::string_view, int, const quill::TSaxAttribute*) override { ++Elements; }
    void OnEnd(std::string_view, int) override {}
    void OnText(std::string_view) override {}
    void Restart() override { Elements = 0; }
};

// Returns 0 when Feed or Finish reports failure, so a partial count is never shown for this
// scanner.
size_t WithQuickScanner(const std::string& text) {
    TCountStarts counter;
    quill::TQuickXmlScanner scanner(counter, 1000, [] {});
    for (size_t pos = 0; pos < text.size(); pos += kChunk)
        if (!scanner.Feed(std::string_view(text).substr(pos, kChunk))) return 0;
    return scanner.Finish() ? counter.Elements : 0;
}

// Keeps the shortest round, the one least disturbed by other load, and the element count of the
// last round. MB here means a million bytes.
template <class F>
void Time(const char* name, const std::string& text, int rounds, F f) {
    double best = 1e9;
    size_t elements = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        elements = f(text);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%-14s %8.3f s (best of %d)  %6.1f MB/s  elements=%zu\n", name, best, rounds, text.size() / best / 1e6,
                elements);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.xml [ROUNDS]\n", argv[0]);
        return 2;
    }
    // The whole file is read before any timing, so disk speed does not enter the figures.
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    // Check the element counts before the times: a parser that stopped early shows fewer elements,
    // and its time cannot be compared.
    Time("xmlTextReader", text, rounds, WithTextReader);
    Time("libxml2 SAX2", text, rounds, WithSax2);
#ifdef QUILLBOOK_HAVE_EXPAT
    Time("expat", text, rounds, [](const std::string& t) { return WithExpat(t, true); });
    Time("expat (no ns)", text, rounds, [](const std::string& t) { return WithExpat(t, false); });
#endif
    Time("quick scanner", text, rounds, WithQuickScanner);
    return 0;
}
