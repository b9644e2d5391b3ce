#include "recorder/localisation/qttexts.h"

#include "shared/translationstore.h"

#include <QHash>

namespace {

struct QtText
{
    const char* context;
    const char* source;
    const char* id;
};

// The texts Qt's file dialog shows, as Qt names them.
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
};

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
    return id.isEmpty() ? QString() : m_translations.GetTranslation(id);
}
