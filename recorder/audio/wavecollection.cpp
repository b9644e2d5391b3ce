#include "recorder/audio/wavecollection.h"

#include <stdexcept>
#include <string>

void TWaveItem::SetWave(const TWaveStreamAdapter* wave)
{
    if (wave)
        m_wave.Assign(*wave);
    else
        m_wave.Clear();
}

TWaveItem& TWaveItems::Add()
{
    m_items.push_back(std::make_unique<TWaveItem>());
    return *m_items.back();
}

void TWaveItems::check(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("wave item index " + std::to_string(index) + " outside 0.." +
                                std::to_string(Count() - 1));
}

TWaveItem& TWaveItems::Items(int index)
{
    check(index);
    return *m_items[static_cast<std::size_t>(index)];
}

const TWaveItem& TWaveItems::Items(int index) const
{
    check(index);
    return *m_items[static_cast<std::size_t>(index)];
}

void TWaveItems::Delete(int index)
{
    check(index);
    m_items.erase(m_items.begin() + index);
}

int TWaveCollection::IndexOfName(const QString& name) const
{
    for (int index = 0; index < m_waves.Count(); ++index) {
        if (m_waves.Items(index).Name().compare(name, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

void TWaveCollection::ExportWaveNames(QStringList& names) const
{
    for (int index = 0; index < m_waves.Count(); ++index)
        names.append(m_waves.Items(index).Name());
}
