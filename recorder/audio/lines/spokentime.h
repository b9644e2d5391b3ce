#pragma once

#include <QString>
#include <vector>

class TWaveCollection;
class TWaveStreamAdapter;

// The spoken time of day: the prompt items ("0" ... "20", "30", "40", "50", "20x" ... "50x",
// items 0 ... 27) that say the hours, minutes and seconds of a "hh:mm:ss" text. 09:05:37 is
// "0" "9", "0" "5", "30x" "7". A part that is not a number says nothing.
std::vector<int> spokenTimeItems(const QString& timeText);

// Appends those prompts to the end of `segment`; a prompt whose format differs from the
// segment's is left out.
void AdaugaOra(TWaveStreamAdapter& segment, const TWaveCollection& prompts,
               const QString& timeText);
