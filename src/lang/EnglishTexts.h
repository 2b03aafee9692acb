#pragma once

#include <span>

struct EnglishText
{
    int index;
    const char* text; // UTF-8
};

// The built-in English texts in index order; every other index holds one blank.
std::span<const EnglishText> englishTexts();

// The built-in English text at index (one blank where there is none), for
// messages the core composes in English before any table is loaded.
const char* englishText(int index);
