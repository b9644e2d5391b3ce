#pragma once

// The language settings read when the main window is created: the line of each translation
// row to use, right-aligned list columns, and reversed (right-to-left) texts.
struct LanguageState
{
    int language = 0;
    bool rightAlignment = false;
    bool forceRightToLeft = false;
};
