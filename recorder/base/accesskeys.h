#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Access keys (Alt + a letter) for the captions of a window whose controls are shown a page at
// a time: the captions of the pages' tabs are shown always, those of a page's controls only
// with that page. Every caption shown at once gets a key of its own where its letters allow;
// a control shown on several pages keeps one key on all of them.
//
// A key is a letter or digit of the caption (letters with diacritics are left out: not every
// keyboard types them with Alt), the first letter of a word preferred. The marked caption has
// "&" before its key and every "&" of the caption doubled; a caption left without a key only
// has its "&" doubled.
namespace AccessKeys {

// A page: the caption of its tab and the keys of the controls it shows, in their order.
struct Page
{
    QString tab;
    QList<int> controls;
};

struct Marked
{
    QStringList tabs;             // in the order of the pages
    QHash<int, QString> controls; // by control key; every control of every page
};

// `captions` holds the caption of every control the pages name.
Marked assign(const QList<Page>& pages, const QHash<int, QString>& captions);

// The caption with "&" before the character at `position` (-1: none) and its own "&" doubled.
QString marked(const QString& caption, qsizetype position);

// The caption as shown, without its marking ("&&" is "&").
QString plain(const QString& markedCaption);

// The key `marked` gave a caption (lower case), or a null character when it has none.
QChar keyOf(const QString& markedCaption);

} // namespace AccessKeys
