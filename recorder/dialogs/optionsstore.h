#pragma once

#include "recorder/dialogs/optionsvalues.h"

#include <QStringList>
#include <utility>
#include <vector>

class SettingsStore;

// Stores every key of the five pages, in this order: for each colour set 1 to 4 its font name,
// size, colour, bold, italic and background colour; "Field1" to "Field8"; "Field4 visible" to
// "Field6 visible"; the general options; the thresholds; port and address; the eight device
// names (the text each list shows, empty for none), active flags, line numbers and line types;
// "Keep archive days" after the address.
// Colours are stored as 0x00BBGGRR integers (0xFF0000nn for a system colour). A failed write
// does not stop the writes after it; answers the number of writes that failed. The names of the
// keys whose stored value the writes changed (or that were absent) go into `changed`.
int storeOptions(const OptionsValues& values, const QStringList& devices, SettingsStore& settings,
                 QStringList* changed = nullptr);

// The keys storeOptions writes, in the same order, each with its value as text (integers in
// decimal, flags "true"/"false", colours "0x00BBGGRR").
std::vector<std::pair<QString, QString>> optionKeyTexts(const OptionsValues& values,
                                                        const QStringList& devices);
// "key: old → new" for every key whose text differs between two optionKeyTexts, in order.
QStringList optionChanges(const std::vector<std::pair<QString, QString>>& before,
                          const std::vector<std::pair<QString, QString>>& after);
