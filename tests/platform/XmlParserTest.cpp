// The cross-built XML parser: parses a real document of the test material and reports malformed input.
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace xercesc;

namespace {

// Parses one document from disk and two from memory, checking element counts, a thrown syntax
// error and a decoded attribute. The parsers are locals of the test bodies, so they are created
// after Initialize and destroyed before Terminate. Casts between XMLCh and wchar_t rely on both
// being 16-bit UTF-16 units, as on Windows.
class XmlParser : public testing::Test {
protected:
    void SetUp() override { XMLPlatformUtils::Initialize(); }
    void TearDown() override { XMLPlatformUtils::Terminate(); }
};

// Counts descendants at any depth but not the node itself: from a in <a><b><b/></b></a>, the name
// b gives 2.
int CountElements(const DOMNode* node, const wchar_t* name) {
    int n = 0;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            if (std::wcscmp(reinterpret_cast<const wchar_t*>(child->getNodeName()), name) == 0) ++n;
            n += CountElements(child, name);
        }
    }
    return n;
}

TEST_F(XmlParser, ReadsASuiteDocumentWithoutItsDtd) {
    XercesDOMParser parser;
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    // Turning validation off does not by itself stop the parser from fetching an external DTD.
    parser.setLoadExternalDTD(false);
    parser.setDoSchema(false);
    std::string path = STV_TEST_DATA_DIR "/musicxml/lilypond-suite/01a-Pitches-Pitches.xml";
    // Widens byte by byte, which is right only for ASCII paths.
    std::wstring wpath(path.begin(), path.end());
    for (wchar_t& c : wpath)
        if (c == L'/') c = L'\\';
    // Makes /data/a.xml into Z:\data\a.xml.
    wpath = L"Z:" + wpath;
    parser.parse(reinterpret_cast<const XMLCh*>(wpath.c_str()));
    ASSERT_EQ(parser.getErrorCount(), 0u);
    DOMDocument* doc = parser.getDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->getDocumentElement(), nullptr);
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(doc->getDocumentElement()->getNodeName()),
                 L"score-partwise");
    EXPECT_GT(CountElements(doc->getDocumentElement(), L"note"), 10);
}

TEST_F(XmlParser, ReportsMalformedInputAndTranscodesLatin1) {
    static const char bad[] = "<a><b></a>";
    // The size leaves out the terminating null, which is not part of the XML.
    MemBufInputSource badSource(reinterpret_cast<const XMLByte*>(bad), sizeof bad - 1, "bad");
    XercesDOMParser parser;
    HandlerBase handler;
    // HandlerBase throws from fatalError by default, so the mismatched end tag reaches the test as
    // an exception.
    parser.setErrorHandler(&handler);
    EXPECT_THROW(parser.parse(badSource), SAXParseException);

    // A lone E9 byte is not valid UTF-8, so the result depends on the declared encoding being
    // honoured.
    static const char latin1[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"Caf\xE9\"/>";
    MemBufInputSource good(reinterpret_cast<const XMLByte*>(latin1), sizeof latin1 - 1, "good");
    XercesDOMParser parser2;
    parser2.parse(good);
    ASSERT_EQ(parser2.getErrorCount(), 0u);
    const XMLCh* value = parser2.getDocument()->getDocumentElement()->getAttribute(
        reinterpret_cast<const XMLCh*>(L"t"));
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(value), L"Caf\u00E9");
}

}  // namespace
