#pragma once

#include <span>

struct EnglishText
{
    int index;
    const char* text; // UTF-8
};

// The built-in English texts in index order; every other index holds one blank.
std::span<const EnglishText> englishTexts();
