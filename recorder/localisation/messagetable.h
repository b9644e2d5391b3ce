#pragma once

#include "recorder/base/messagetexts.h"

#include <QString>
#include <utility>
#include <vector>

class TranslationStore;

// The message texts (TextMesaje) that code uses for status lines, event lines and stored values:
// which text id fills which entry. Entries not listed stay empty.
const std::vector<std::pair<int, QString>>& messageTableIds();

// Empties all 40 entries, then fills the listed ones with their looked-up texts.
void fillMessageTexts(MessageTexts& texts, const TranslationStore& translations);
