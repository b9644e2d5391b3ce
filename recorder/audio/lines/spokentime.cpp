#include "recorder/audio/lines/spokentime.h"

#include "recorder/audio/lines/segmentappend.h"
#include "recorder/audio/wavecollection.h"

namespace {

void addNumber(std::vector<int>& items, int v)
{
    if (v < 0 || v > 59)
        return;
    if (v <= 9) {
        items.push_back(0);
        items.push_back(v);
    } else if (v <= 20) {
        items.push_back(v);
    } else if (v % 10 == 0) {
        items.push_back(21 + (v / 10 - 3)); // "30", "40", "50"
    } else {
        items.push_back(24 + (v / 10 - 2)); // "20x" ... "50x"
        items.push_back(v % 10);
    }
}

} // namespace

std::vector<int> spokenTimeItems(const QString& timeText)
{
    std::vector<int> items;
    for (int start : {0, 3, 6}) {
        bool ok = false;
        const int v = timeText.mid(start, 2).toInt(&ok);
        addNumber(items, ok ? v : -1);
    }
    return items;
}

void AdaugaOra(TWaveStreamAdapter& segment, const TWaveCollection& prompts, const QString& timeText)
{
    for (int item : spokenTimeItems(timeText)) {
        if (item < prompts.Waves().Count())
            appendToSegment(segment, prompts.Waves().Items(item).Wave());
    }
}
