// The score's texts from the MusicXML header: title, instructions, composer and copyright lines
// from the work title, the creators, the rights and the credit words, measured in their fonts as
// the Text Elements dialog measures them.
#include "files/musicxml/XmlConversion.h"

#include "model/ScoreModel.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr size_t kWorkTitleChars = 64;
constexpr size_t kLineChars = 511;
constexpr size_t kCreatorsTaken = 3;
constexpr size_t kRightsTaken = 6;
constexpr size_t kCreditsTaken = 3;

// The lines of one text element and how many of them the import has filled.
struct TextElement {
    int firstItem;
    int lines;
    int filled = 0;

    bool Full() const { return filled >= lines; }
    void Put(const MusicXmlText& text, size_t limit)
    {
        if (Full())
            return;
        ScoreTextItem& item = CurrentSettings->items[firstItem + filled];
        const size_t length = std::min(text.size(), limit);
        std::wmemcpy(item.text, text.data(), length);
        item.text[length] = 0;
        ++filled;
    }
    // Each filled line its ascent below the element's top and its height, every one the width
    // of the widest.
    void Measure() const
    {
        int32_t above = 0;
        int32_t widest = 0;
        for (int i = 0; i < filled; ++i) {
            ScoreTextItem& item = CurrentSettings->items[firstItem + i];
            const TextStyleRecord style = {item.font, item.size, item.style, 0, 0};
            TextLineMetrics metrics;
            if (MeasureTextLine(style, item.text, &metrics)) {
                item.baseline = static_cast<uint16_t>(above + metrics.ascent);
                item.lineHeight = static_cast<uint16_t>(metrics.height);
                widest = std::max(widest, metrics.width);
            }
            above += item.lineHeight;
        }
        for (int i = 0; i < filled; ++i)
            CurrentSettings->items[firstItem + i].width = static_cast<uint16_t>(widest);
    }
};

}  // namespace

void ConvertScoreTexts(const MusicXML::MusicXMLScore& score)
{
    if (!CurrentSettings)
        return;
    TextElement title{kTitleItem, 3};
    TextElement instructions{kInstructionsItem, 3};
    TextElement composer{kComposerItem, 4};
    TextElement copyright{kCopyrightItem, 6};

    if (!score.work.workTitle.empty())
        title.Put(score.work.workTitle, kWorkTitleChars);

    const std::vector<MusicXmlTypedText>& creators = score.identification.creators;
    for (size_t i = 0; i < creators.size() && i < kCreatorsTaken; ++i) {
        TextElement& element = creators[i].type == L"lyricist" ? instructions : composer;
        element.Put(creators[i].text, kLineChars);
    }
    const std::vector<MusicXmlTypedText>& rights = score.identification.rights;
    for (size_t i = 0; i < rights.size() && i < kRightsTaken; ++i)
        copyright.Put(rights[i].text, kLineChars);

    // The first rule that applies chooses the element; a credit whose element is full is left out.
    for (size_t i = 0; i < score.creditWords.size() && i < kCreditsTaken; ++i) {
        const MusicXmlCreditWords& credit = score.creditWords[i];
        TextElement& element = credit.valign == L"bottom"   ? copyright
                               : credit.justify == L"left"   ? instructions
                               : credit.justify == L"center" ? title
                                                             : composer;
        element.Put(credit.text, kLineChars);
    }

    for (const TextElement* element : {&title, &instructions, &composer, &copyright})
        element->Measure();
}
