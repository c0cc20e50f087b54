// A dialog template built in memory, for dialogs a test makes of its own: the
// header with a caption and an 8-point font, then the items, each on a
// double-word boundary, by class name or by the atom of a predefined class.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

class DialogTemplate {
public:
    DialogTemplate(DWORD style, std::initializer_list<WORD> rect, WORD items, const wchar_t* caption)
    {
        Dword(style | DS_SETFONT);
        Dword(0);
        words_.push_back(items);
        words_.insert(words_.end(), rect);     // x, y, cx, cy
        words_.push_back(0);                   // no menu
        words_.push_back(0);                   // the dialog class
        Text(caption);
        words_.push_back(8);
        Text(L"MS Shell Dlg");
    }

    // An item of a registered class.
    void Add(DWORD style, std::initializer_list<WORD> rect, WORD id, const wchar_t* className, const wchar_t* title)
    {
        Begin(style, rect, id);
        Text(className);
        End(title);
    }

    // An item of a predefined class (0x0080 button, 0x0081 edit, ...).
    void Add(DWORD style, std::initializer_list<WORD> rect, WORD id, WORD classAtom, const wchar_t* title)
    {
        Begin(style, rect, id);
        words_.push_back(0xFFFF);
        words_.push_back(classAtom);
        End(title);
    }

    const std::vector<WORD>& words() const { return words_; }

private:
    void Dword(DWORD value)
    {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void Text(const wchar_t* text)
    {
        do
            words_.push_back(*text);
        while (*text++);
    }
    void Begin(DWORD style, std::initializer_list<WORD> rect, WORD id)
    {
        if (words_.size() % 2)
            words_.push_back(0);
        Dword(style);
        Dword(0);
        words_.insert(words_.end(), rect);
        words_.push_back(id);
    }
    void End(const wchar_t* title)
    {
        Text(title);
        words_.push_back(0);                   // no creation data
    }

    std::vector<WORD> words_;
};
