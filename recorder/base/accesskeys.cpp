#include "recorder/base/accesskeys.h"

#include <functional>
#include <vector>

namespace AccessKeys {

namespace {

bool typable(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The positions a caption's key may take, in order of preference: the first letters of its
// words, then its other letters; each key once.
std::vector<qsizetype> candidates(const QString& caption)
{
    std::vector<qsizetype> starts;
    std::vector<qsizetype> others;
    QSet<QChar> seen;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (!typable(c))
            continue;
        const bool wordStart = i == 0 || !caption.at(i - 1).isLetterOrNumber();
        (wordStart ? starts : others).push_back(i);
    }
    std::vector<qsizetype> out;
    for (const auto* list : {&starts, &others})
        for (const qsizetype i : *list)
            if (!seen.contains(caption.at(i).toLower())) {
                seen.insert(caption.at(i).toLower());
                out.push_back(i);
            }
    return out;
}

// Gives each caption a key not in `taken` and not another caption's, as many captions as can
// have one (a maximum matching, the preferred keys tried first); the chosen position of each
// caption, -1 for none. The keys given are added to `taken`.
std::vector<qsizetype> match(const QStringList& captions, QSet<QChar>& taken)
{
    const qsizetype n = captions.size();
    std::vector<std::vector<qsizetype>> options(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        for (const qsizetype p : candidates(captions.at(i)))
            if (!taken.contains(captions.at(i).at(p).toLower()))
                options[size_t(i)].push_back(p);
    QHash<QChar, qsizetype> owner; // key -> caption
    std::vector<qsizetype> chosen(static_cast<size_t>(n), -1);
    std::function<bool(qsizetype, QSet<QChar>&)> place = [&](qsizetype i, QSet<QChar>& tried) {
        // A free key first; only then one that another caption can give up for one of its own.
        for (const qsizetype p : options[size_t(i)]) {
            const QChar key = captions.at(i).at(p).toLower();
            if (!owner.contains(key) && !tried.contains(key)) {
                tried.insert(key);
                owner.insert(key, i);
                chosen[size_t(i)] = p;
                return true;
            }
        }
        for (const qsizetype p : options[size_t(i)]) {
            const QChar key = captions.at(i).at(p).toLower();
            if (tried.contains(key))
                continue;
            tried.insert(key);
            const auto it = owner.constFind(key);
            if (it == owner.constEnd() || place(it.value(), tried)) {
                owner.insert(key, i);
                chosen[size_t(i)] = p;
                return true;
            }
        }
        return false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        QSet<QChar> tried;
        place(i, tried);
    }
    for (auto it = owner.constBegin(); it != owner.constEnd(); ++it)
        taken.insert(it.key());
    return chosen;
}

} // namespace

QString marked(const QString& caption, qsizetype position)
{
    QString out;
    out.reserve(caption.size() + 2);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (i == position)
            out += u'&';
        if (caption.at(i) == u'&')
            out += u'&';
        out += caption.at(i);
    }
    return out;
}

QString plain(const QString& markedCaption)
{
    QString out;
    out.reserve(markedCaption.size());
    for (qsizetype i = 0; i < markedCaption.size(); ++i) {
        if (markedCaption.at(i) == u'&' && i + 1 < markedCaption.size())
            ++i;
        out += markedCaption.at(i);
    }
    return out;
}

QChar keyOf(const QString& markedCaption)
{
    for (qsizetype i = 0; i + 1 < markedCaption.size(); ++i) {
        if (markedCaption.at(i) != u'&')
            continue;
        if (markedCaption.at(i + 1) != u'&')
            return markedCaption.at(i + 1).toLower();
        ++i;
    }
    return {};
}

Marked assign(const QList<Page>& pages, const QHash<int, QString>& captions)
{
    Marked out;
    QStringList tabs;
    for (const Page& page : pages)
        tabs << page.tab;
    // The tabs are always shown: their keys are taken on every page.
    QSet<QChar> tabKeys;
    const std::vector<qsizetype> tabChoice = match(tabs, tabKeys);
    for (qsizetype i = 0; i < tabs.size(); ++i)
        out.tabs << marked(tabs.at(i), tabChoice[size_t(i)]);

    for (const Page& page : pages) {
        QSet<QChar> taken = tabKeys;
        QList<int> open;
        QStringList openCaptions;
        for (const int control : page.controls) {
            const auto done = out.controls.constFind(control);
            if (done != out.controls.constEnd()) {
                // Shown on an earlier page too: its key stays, and is taken here.
                const QChar key = keyOf(done.value());
                if (!key.isNull())
                    taken.insert(key);
            } else if (!open.contains(control)) {
                open << control;
                openCaptions << captions.value(control);
            }
        }
        const std::vector<qsizetype> choice = match(openCaptions, taken);
        for (qsizetype i = 0; i < open.size(); ++i)
            out.controls.insert(open.at(i), marked(openCaptions.at(i), choice[size_t(i)]));
    }
    return out;
}

} // namespace AccessKeys
