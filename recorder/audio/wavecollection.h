#pragma once

#include "recorder/audio/wave.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One named wave of a collection (a spoken number prompt, say), with an integer tag for its
// owner's use.
class TWaveItem
{
public:
    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    TWave& Wave() { return m_wave; }
    const TWave& Wave() const { return m_wave; }
    // Copies the image of `wave` into the item's wave; nullptr empties it.
    void SetWave(const TWaveStreamAdapter* wave);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

private:
    QString m_name;
    TWave m_wave;
    int m_tag = 0;
};

// The items of a collection, in order, addressed by index. An index outside 0 .. Count() - 1
// throws std::out_of_range.
class TWaveItems
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // A new empty item at the end.
    TWaveItem& Add();
    TWaveItem& Items(int index);
    const TWaveItem& Items(int index) const;
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    void check(int index) const;

    // Items stay at one address while others are added or deleted.
    std::vector<std::unique_ptr<TWaveItem>> m_items;
};

// Holds several named waves (the spoken number prompts of the lines).
class TWaveCollection
{
public:
    TWaveItems& Waves() { return m_waves; }
    const TWaveItems& Waves() const { return m_waves; }
    // Index of the first item whose name equals `name`, ignoring case; -1 if none.
    int IndexOfName(const QString& name) const;
    // Appends the item names, in item order, to `names`.
    void ExportWaveNames(QStringList& names) const;

private:
    TWaveItems m_waves;
};
