#include "recorder/localisation/qttexts.h"

#include "shared/translationstore.h"

#include <QHash>
#include <utility>

namespace {

struct QtText
{
    const char* context;
    const char* source;
    const char* id;
};

// The texts Qt's file, colour and font dialogs and its message boxes show, as Qt names them.
constexpr QtText kQtTexts[] = {
    {"QPlatformTheme", "Cancel", "ID0491"},
    {"QPlatformTheme", "Open", "ID0492"},
    {"QPlatformTheme", "Save", "ID0493"},
    {"QFileDialog", "Look in:", "ID0494"},
    {"QFileDialog", "Back", "ID0495"},
    {"QFileDialog", "Go back", "ID0496"},
    {"QFileDialog", "Forward", "ID0497"},
    {"QFileDialog", "Go forward", "ID0498"},
    {"QFileDialog", "Parent Directory", "ID0499"},
    {"QFileDialog", "Go to the parent directory", "ID0500"},
    {"QFileDialog", "Create New Folder", "ID0501"},
    {"QFileDialog", "Create a New Folder", "ID0502"},
    {"QFileDialog", "List View", "ID0503"},
    {"QFileDialog", "Change to list view mode", "ID0504"},
    {"QFileDialog", "Detail View", "ID0505"},
    {"QFileDialog", "Change to detail view mode", "ID0506"},
    {"QFileDialog", "Sidebar", "ID0507"},
    {"QFileDialog", "List of places and bookmarks", "ID0508"},
    {"QFileDialog", "Files", "ID0509"},
    {"QFileDialog", "Files of type:", "ID0510"},
    {"QFileDialog", "File &name:", "ID0511"},
    {"QFileDialog", "&Open", "ID0512"},
    {"QFileDialog", "&Save", "ID0513"},
    {"QFileDialog", "Open", "ID0514"},
    {"QFileDialog", "Save As", "ID0515"},
    {"QFileDialog", "All Files (*)", "ID0516"},
    {"QFileDialog", "&Rename", "ID0517"},
    {"QFileDialog", "&Delete", "ID0518"},
    {"QFileDialog", "Show &hidden files", "ID0519"},
    {"QFileDialog", "&New Folder", "ID0520"},
    {"QFileDialog", "New Folder", "ID0521"},
    {"QFileDialog", "Directory:", "ID0522"},
    {"QFileSystemModel", "Computer", "ID0523"},
    {"QFileSystemModel", "Name", "ID0524"},
    {"QFileSystemModel", "Size", "ID0525"},
    {"QFileSystemModel", "Type", "ID0526"},
    {"QFileSystemModel", "Date Modified", "ID0527"},
    {"QAbstractFileIconProvider", "Drive", "ID0528"},
    {"QAbstractFileIconProvider", "Folder", "ID0529"},
    {"QPlatformTheme", "OK", "ID0530"},
    {"QPlatformTheme", "&Yes", "ID0531"},
    {"QPlatformTheme", "&No", "ID0532"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "ID0533"},
    {"QColorDialog", "Select Color", "ID0534"},
    {"QColorDialog", "&Basic colors", "ID0535"},
    {"QColorDialog", "&Custom colors", "ID0536"},
    {"QColorDialog", "&Add to Custom Colors", "ID0537"},
    {"QColorDialog", "&Pick Screen Color", "ID0538"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel", "ID0539"},
    {"QColorDialog", "Hu&e:", "ID0540"},
    {"QColorDialog", "&Sat:", "ID0541"},
    {"QColorDialog", "&Val:", "ID0542"},
    {"QColorDialog", "&Red:", "ID0543"},
    {"QColorDialog", "&Green:", "ID0544"},
    {"QColorDialog", "Bl&ue:", "ID0545"},
    {"QColorDialog", "A&lpha channel:", "ID0546"},
    {"QColorDialog", "&HTML:", "ID0547"},
    {"QFontDialog", "Select Font", "ID0548"},
    {"QFontDialog", "&Font", "ID0549"},
    {"QFontDialog", "Font st&yle", "ID0550"},
    {"QFontDialog", "&Size", "ID0551"},
    {"QFontDialog", "Effects", "ID0552"},
    {"QFontDialog", "Stri&keout", "ID0553"},
    {"QFontDialog", "&Underline", "ID0554"},
    {"QFontDialog", "Sample", "ID0555"},
    {"QFontDialog", "Wr&iting System", "ID0556"},
    {"QFontDatabase", "Thin", "ID0557"},
    {"QFontDatabase", "Extra Light", "ID0558"},
    {"QFontDatabase", "Light", "ID0559"},
    {"QFontDatabase", "Normal", "ID0560"},
    {"QFontDatabase", "Medium", "ID0561"},
    {"QFontDatabase", "Demi Bold", "ID0562"},
    {"QFontDatabase", "Bold", "ID0563"},
    {"QFontDatabase", "Extra Bold", "ID0564"},
    {"QFontDatabase", "Black", "ID0565"},
    {"QFontDatabase", "Italic", "ID0566"},
    {"QFontDatabase", "Oblique", "ID0567"},
    {"QFontDatabase", "Any", "ID0568"},
    {"QFontDatabase", "Latin", "ID0569"},
    {"QFontDatabase", "Greek", "ID0570"},
    {"QFontDatabase", "Cyrillic", "ID0571"},
    {"QFontDatabase", "Armenian", "ID0572"},
    {"QFontDatabase", "Hebrew", "ID0573"},
    {"QFontDatabase", "Arabic", "ID0574"},
    {"QFontDatabase", "Syriac", "ID0575"},
    {"QFontDatabase", "Thaana", "ID0576"},
    {"QFontDatabase", "Devanagari", "ID0577"},
    {"QFontDatabase", "Bengali", "ID0578"},
    {"QFontDatabase", "Gurmukhi", "ID0579"},
    {"QFontDatabase", "Gujarati", "ID0580"},
    {"QFontDatabase", "Oriya", "ID0581"},
    {"QFontDatabase", "Tamil", "ID0582"},
    {"QFontDatabase", "Telugu", "ID0583"},
    {"QFontDatabase", "Kannada", "ID0584"},
    {"QFontDatabase", "Malayalam", "ID0585"},
    {"QFontDatabase", "Sinhala", "ID0586"},
    {"QFontDatabase", "Thai", "ID0587"},
    {"QFontDatabase", "Lao", "ID0588"},
    {"QFontDatabase", "Tibetan", "ID0589"},
    {"QFontDatabase", "Myanmar", "ID0590"},
    {"QFontDatabase", "Georgian", "ID0591"},
    {"QFontDatabase", "Khmer", "ID0592"},
    {"QFontDatabase", "Simplified Chinese", "ID0593"},
    {"QFontDatabase", "Traditional Chinese", "ID0594"},
    {"QFontDatabase", "Japanese", "ID0595"},
    {"QFontDatabase", "Korean", "ID0596"},
    {"QFontDatabase", "Vietnamese", "ID0597"},
    {"QFontDatabase", "Symbol", "ID0598"},
    {"QFontDatabase", "Ogham", "ID0599"},
    {"QFontDatabase", "Runic", "ID0600"},
    {"QFontDatabase", "N'Ko", "ID0601"},
};

// A row keeps one language per line, so a line break inside Qt's text is written as this marker.
constexpr QLatin1StringView kLineBreakMarker("\\n");

// `text` reversed as "Force right to left" reverses the interface's texts, with Qt's markers
// %1 … %9 kept readable, since Qt fills them after the lookup.
QString reversedKeepingMarkers(const QString& text)
{
    QString reversed = DreaptaStanga(text);
    for (qsizetype i = 0; i + 1 < reversed.size(); ++i) {
        const QChar c = reversed.at(i);
        if (c >= u'1' && c <= u'9' && reversed.at(i + 1) == u'%') {
            std::swap(reversed[i], reversed[i + 1]);
            ++i;
        }
    }
    return reversed;
}

QString keyOf(const char* context, const char* sourceText)
{
    return QString::fromLatin1(context) + u'\x1f' + QString::fromUtf8(sourceText);
}

} // namespace

QString QtTextsFromTable::idOf(const char* context, const char* sourceText)
{
    static const QHash<QString, QString> ids = [] {
        QHash<QString, QString> byKey;
        for (const QtText& t : kQtTexts)
            byKey.insert(keyOf(t.context, t.source), QString::fromLatin1(t.id));
        return byKey;
    }();
    if (!context || !sourceText)
        return {};
    return ids.value(keyOf(context, sourceText));
}

QString QtTextsFromTable::translate(const char* context, const char* sourceText,
                                    const char* disambiguation, int n) const
{
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    const QString id = idOf(context, sourceText);
    if (id.isEmpty())
        return {};
    QString text = m_translations.plainText(id);
    text.replace(kLineBreakMarker, QLatin1StringView("\n"));
    return m_translations.state().forceRightToLeft ? reversedKeepingMarkers(text) : text;
}
