#include "recorder/archive/databaseconnections.h"
#include "recorder/audio/lines/tliniiaudio.h"
#include "recorder/base/accesskeys.h"
#include "recorder/base/storagetexts.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/calllistview.h"
#include "recorder/browser/tfiltru.h"
#include "recorder/core/playbackactions.h"
#include "recorder/core/taboutbox.h"
#include "recorder/dialogs/toptiuni.h"
#include "recorder/localisation/ttranslate.h"
#include "recorder/users/tusers.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/recorder/localisation/windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Every text the recorder's windows show: window titles, captions of labels, buttons, check
// boxes, actions and tabs, hints, list items and column titles, each with where it is.
QMap<QString, QString> shownTexts(QWidget* mainWindow)
{
    QMap<QString, QString> texts;
    QList<QWidget*> windows{mainWindow};
    for (QDialog* d : mainWindow->findChildren<QDialog*>())
        windows << d;
    // The standard file dialogs speak the language of the toolkit.
    const auto own = [](QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (qobject_cast<QFileDialog*>(p))
                return false;
        return true;
    };
    for (QWidget* w : windows) {
        if (!own(w))
            continue;
        const QString where = QString::fromLatin1(w->metaObject()->className());
        texts.insert(where + u" title", w->windowTitle());
        int n = 0;
        const auto add = [&](const QString& kind, const QString& text) {
            texts.insert(where + u' ' + kind + u' ' + QString::number(++n), text);
        };
        for (QLabel* l : w->findChildren<QLabel*>())
            if (own(l))
                add(u"label"_s, l->text());
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (!own(b))
                continue;
            add(u"button"_s, b->text());
            add(u"hint"_s, b->toolTip());
        }
        for (QAction* a : w->findChildren<QAction*>()) {
            if (qobject_cast<QWidget*>(a->parent()) && !own(qobject_cast<QWidget*>(a->parent())))
                continue;
            add(u"action"_s, a->text());
            add(u"action hint"_s, a->toolTip());
        }
        for (QTabWidget* t : w->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i)
                add(u"tab"_s, t->tabText(i));
        for (QComboBox* c : w->findChildren<QComboBox*>())
            if (own(c))
                for (int i = 0; i < c->count(); ++i)
                    add(u"list item"_s, c->itemText(i));
        for (QTableView* v : w->findChildren<QTableView*>())
            if (own(v))
                for (int i = 0; i < v->model()->columnCount(); ++i)
                    if (!v->isColumnHidden(i))
                        add(u"column"_s, v->model()->headerData(i, Qt::Horizontal).toString());
    }
    return texts;
}

TEST_F(WindowFixture, EveryCaptionTakesTheLanguageAndNoneIsLeftEmpty)
{
    const QMap<QString, QString> romanian = shownTexts(window.get());
    switchTo(1);
    const QMap<QString, QString> english = shownTexts(window.get());
    ASSERT_EQ(english.keys(), romanian.keys());
    // Romanian letters in an English window are texts that no lookup reached.
    const QRegularExpression romanianLetters(u"[ăâîșțşţĂÂÎȘȚŞŢ]"_s);
    int changed = 0;
    for (auto it = romanian.cbegin(); it != romanian.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString() + ": " + it.value().toStdString());
        const QString& inEnglish = english.value(it.key());
        EXPECT_EQ(inEnglish.trimmed().isEmpty(), it.value().trimmed().isEmpty()) << "emptied";
        EXPECT_FALSE(romanianLetters.match(inEnglish).hasMatch()) << qPrintable(inEnglish);
        changed += inEnglish != it.value();
    }
    EXPECT_GT(changed, 200) << "most captions are words that differ between the languages";

    // Back in Romanian everything is as before.
    switchTo(0);
    const QMap<QString, QString> again = shownTexts(window.get());
    for (auto it = romanian.cbegin(); it != romanian.cend(); ++it)
        EXPECT_EQ(again.value(it.key()), it.value()) << qPrintable(it.key());

    // A few places by name, in English.
    switchTo(1);
    EXPECT_EQ(window->Action1->text(), u"Log in"_s);
    EXPECT_EQ(window->Playback->Action5->toolTip(), u"Play (F5)"_s);
    EXPECT_EQ(AccessKeys::plain(window->Ribbon->tabText(1)), u"Recordings"_s);
    EXPECT_EQ(window->Aboutbox->Version->text(), u"Version 2.5"_s);
    EXPECT_EQ(window->LiniiAudio->lineControls(3).But[6]->toolTip(), u"Stop"_s);
    EXPECT_EQ(window->Optiuni->LineNameLabels[2]->text(), u"Name of line 3"_s);
    EXPECT_EQ(window->Filtru->Label5->text(), u"Extension / Line"_s);
    EXPECT_EQ(window->Translate->Action1->text(), u"Import"_s);
    EXPECT_EQ(window->Users->table().headerData(2, Qt::Horizontal).toString(), u"User type"_s);
    EXPECT_EQ(core.TextMesaje[0], u"Date:"_s);
    EXPECT_EQ(core.TextMesaje[33], QString()) << "entries without an id stay empty";
    core.Timer2Timer();
    EXPECT_EQ(window->statusPanelLabel(0)->text(), u"Date: 2024-11-09"_s);
}

TEST_F(WindowFixture, LineTypeListsKeepTheirSelectionAndTitlesFollowTheColumns)
{
    for (int i = 0; i < 8; ++i)
        window->Optiuni->LineTypes[size_t(i)]->setCurrentIndex(8 - i);
    switchTo(1);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        QComboBox* types = window->Optiuni->LineTypes[size_t(i)];
        EXPECT_EQ(types->currentIndex(), 8 - i);
        ASSERT_EQ(types->count(), 9);
        EXPECT_EQ(types->itemText(0), u"Recorder"_s);
        EXPECT_EQ(types->itemText(8), u"Trunk"_s);
    }

    CallListModel& list = engine.callList();
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), u"Extension"_s);
    EXPECT_EQ(list.headerData(3, Qt::Horizontal).toString(), u"Number dialled / caller ID"_s);
    EXPECT_EQ(list.headerData(5, Qt::Horizontal).toString(), u"Call duration"_s);
}

class HiddenDurationTest : public WindowFixture
{
    void prepare(Database& main) override
    {
        ASSERT_TRUE(SettingsStore(main).SetParam_Boolean(u"Field6 visible"_s, false));
    }
};

TEST_F(HiddenDurationTest, TheExtensionColumnsTakeTheOtherTitlesAndAlignRight)
{
    // C5 shown and C6 hidden: C3 and C4 take the other pair of titles.
    CallListModel& list = engine.callList();
    switchTo(1, true);
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), u"Line"_s);
    EXPECT_EQ(list.headerData(3, Qt::Horizontal).toString(), u"Description"_s);
    EXPECT_EQ(list.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

TEST_F(WindowFixture, AnIdWithoutARowEmptiesItsPlacesAndTheSettingsAreStored)
{
    core.connections().main.exec(u"DELETE FROM \"Translate\" WHERE C0 = 'ID0024'"_s);
    switchTo(1);
    EXPECT_EQ(window->TrayIcon1->toolTip(), QString());
    EXPECT_EQ(window->Action1->text(), u"Log in"_s);
    EXPECT_EQ(core.settings().GetParam_Integer(u"Language"_s, -5), 1);
    EXPECT_TRUE(core.settings().GetParam_Boolean(u"Right alignment"_s, true) == false);
    // A language the table has no line for shows every text empty, with no fallback.
    switchTo(5);
    EXPECT_EQ(window->Action1->text(), QString());
    EXPECT_EQ(core.TextMesaje[0], QString());
}

TEST_F(WindowFixture, QtsOwnTextsAndTheAuditRowsFollowTheInterfaceLanguage)
{
    // A third language, added with its locale, one Qt translates: Qt's dialogs take Qt's texts.
    core.connections().main.exec(u"UPDATE \"Translate\" SET C1 = ? WHERE C0 = 'ID0481'"_s,
                                 {u"ro\r\nen\r\nde\r\n"_s});
    switchTo(2);
    EXPECT_EQ(engine.interfaceLocale().language(), QLocale::German);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), u"Suchen in:"_s);
    {
        QFileDialog dialog(window.get());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* lookIn = dialog.findChild<QLabel*>(u"lookInLabel"_s);
        ASSERT_NE(lookIn, nullptr);
        EXPECT_EQ(lookIn->text(), u"Suchen in:"_s);
    }
    // Back in Romanian, which Qt does not translate: the table's texts, none of German.
    switchTo(0);
    EXPECT_EQ(engine.interfaceLocale().language(), QLocale::Romanian);
    {
        QFileDialog dialog(window.get());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(dialog.findChild<QLabel*>(u"lookInLabel"_s)->text(), u"Caută în:"_s);
        EXPECT_EQ(dialog.findChild<QLabel*>(u"fileTypeLabel"_s)->text(), u"Fișiere de tipul:"_s);
    }
    switchTo(1);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), u"Look in:"_s);
    switchTo(0);

    // The export's audit row is written in the interface language.
    engine.auditExport(u"/srv/export"_s, 6);
    switchTo(1);
    engine.auditExport(u"/srv/export"_s, 2);
    const auto objects = core.connections().main.select(
        u"SELECT Object FROM AuditTrail WHERE Action = 'export' ORDER BY Seq DESC LIMIT 2"_s);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].value(0).toString(), u"6 fișiere -> /srv/export"_s);
    EXPECT_EQ(objects[0].value(0).toString(), u"2 files -> /srv/export"_s);
}

TEST_F(WindowFixture, EveryPageCaptionOfTheOptionsIsShownWholeInEitherLanguage)
{
    TOptiuni* options = window->Optiuni;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        switchTo(language);
        // Shown without running the event loop: the automatic login's prompt stays out.
        options->show();
        QTabBar* bar = options->PageControl1->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            SCOPED_TRACE(bar->tabText(i).toStdString());
            const QRect tab = bar->tabRect(i);
            EXPECT_TRUE(bar->rect().contains(tab)) << "cut at the edge of the page control";
            EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)));
        }
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
            EXPECT_FALSE(arrow->isVisible()) << "no scroll arrows";
        // No Qt name of the notification area shows in the options.
        for (const QAbstractButton* box : options->findChildren<QAbstractButton*>())
            EXPECT_FALSE(box->text().contains(u"Tray Icons"_s)) << qPrintable(box->text());
        options->reject();
    }
}

} // namespace
