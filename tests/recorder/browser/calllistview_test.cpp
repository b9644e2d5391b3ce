#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/browser/archivefilter.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistdelegate.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/calllistview.h"
#include "recorder/browser/colourlegend.h"
#include "recorder/browser/resultpages.h"
#include "recorder/browser/rowicons.h"
#include "tests/recorder/browser/samplecallrow.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace CallListColumns;

QRgb rgbOf(DesignColour colour)
{
    return colour.argb();
}

// The main database with "Records" written through the recorder's writer, the list model over
// it and the grid, shown and enabled as after a login.
class CallListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        connections.main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        config.monitorRows = 1000;
        QObject::connect(&writer, &CallRecordWriter::recordsChanged, &model,
                         &CallListModel::refresh);
        // A grid background and tooltip colour that no colour set uses.
        QPalette palette = view.palette();
        palette.setColor(QPalette::Base, QColor(0x20, 0x30, 0x40));
        palette.setColor(QPalette::ToolTipBase, QColor(0x44, 0x55, 0x66));
        view.setPalette(palette);
        view.resize(1600, 400);
        view.setEnabled(true);
        view.show();
    }

    // A call record of extension 201 whose record id is the `n`-th in creation order; trunk,
    // durations and recording empty.
    static CallRecordRow record(int n, const QString& kind = QStringLiteral("1"),
                                const QString& extension = QStringLiteral("201"))
    {
        return sampleCallRow(n, extension, kind);
    }
    void put(const CallRecordRow& row) { ASSERT_TRUE(writer.putLive(row)); }
    void open(const QString& extension = QString())
    {
        ASSERT_TRUE(model.openMonitor(extension));
        view.moveToLastRow();
    }
    QImage grab() { return view.viewport()->grab().toImage(); }
    QRect cell(int row, int column) { return view.visualRect(model.index(row, column)); }
    QRgb centre(const QImage& image, int row, int column)
    {
        return image.pixel(cell(row, column).center()) | 0xFF000000u;
    }
    QString currentCnp() const
    {
        const auto current = view.currentRecord();
        return current ? current->cnp : QString();
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    DatabaseConnections connections{TestProgramFolder::key()};
    ArchivePaths paths{folder.path() + QStringLiteral("Records/")};
    EventLog events{clock};
    DatabaseRepair repair{clock, events};
    RunningConfig config;
    CallRecordWriter writer{connections, paths, repair, config};
    CallListModel model{connections.main, 8};
    CallListView view{model};
};

TEST(CallListViewStart, StartsDisabledAndHiddenWithItsAccessibleName)
{
    TestProgramFolder folder;
    folder.createMainDatabase(true);
    DatabaseConnections connections{TestProgramFolder::key()};
    connections.main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    CallListModel model(connections.main);
    CallListView view(model);
    EXPECT_FALSE(view.isEnabled());
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Lista apeluri"));
    EXPECT_FALSE(view.accessibleDescription().isEmpty());
    EXPECT_FALSE(view.currentRecord());
}

TEST_F(CallListViewTest, AppliesWidthsColumnsTitlesAndTheirAlignment)
{
    CallListDisplay display;
    display.colourSets.set(1).font.pointSize = 14;
    display.widths = {10, 11, 12, 13, 14, 15, 16, 17};
    display.c5Visible = false;
    display.rightAlignment = true;
    view.applyDisplay(display);

    const int characterWidth =
        QFontMetrics(fontOfSpec(display.colourSets.baseFont())).averageCharWidth();
    EXPECT_EQ(view.font().pointSize(), 14);
    for (int column = 0; column < Count; ++column) {
        SCOPED_TRACE(fieldName(column).toStdString());
        EXPECT_EQ(view.isColumnHidden(column), column == C5 || column >= C9);
        if (column < kShownCount && column != C5) {
            EXPECT_EQ(view.columnWidth(column), display.widths[size_t(column)] * characterWidth);
        }
        const QAbstractItemModel* header = view.horizontalHeader()->model();
        EXPECT_EQ(header->headerData(column, Qt::Horizontal).toString(), display.title(column));
        if (column < kShownCount) {
            EXPECT_EQ(header->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                          .value<Qt::Alignment>(),
                      Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    EXPECT_EQ(model.headerData(C1, Qt::Horizontal).toString(), QStringLiteral("Data"));

    display.c5Visible = true;
    display.c4Visible = false;
    display.rightAlignment = false;
    view.applyDisplay(display);
    EXPECT_FALSE(view.isColumnHidden(C5));
    EXPECT_TRUE(view.isColumnHidden(C4));
    EXPECT_EQ(model.headerData(C2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(CallListViewTest, CellBackgroundsFollowTheKindTheColourSwitchAndTheCurrentCell)
{
    const QStringList kinds = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("0"), QStringLiteral("4"), QString()};
    for (int i = 0; i < kinds.size(); ++i)
        put(record(i + 1, kinds.at(i)));
    open();
    view.setCurrentIndex(model.index(0, C5));
    CallListDisplay display;
    view.applyDisplay(display);

    const QRgb gridBackground = view.palette().color(QPalette::Base).rgb();
    const QRgb tooltip = view.palette().color(QPalette::ToolTipBase).rgb();
    const ColourSets& sets = display.colourSets;
    const struct
    {
        const char* name;
        QRgb coloured;
    } rows[] = {
        {"incoming call", rgbOf(sets.set(2).background)},
        {"outgoing call", rgbOf(sets.set(3).background)},
        {"internal call, a system colour", tooltip},
        {"recording", rgbOf(sets.set(1).background)},
        {"kind 4", gridBackground},
        {"empty kind", gridBackground},
    };
    const QImage coloured = grab();
    display.coloursDisplay = false;
    view.applyDisplay(display);
    const QImage alternating = grab();
    for (int row = 0; row < int(std::size(rows)); ++row) {
        SCOPED_TRACE(rows[row].name);
        EXPECT_EQ(centre(coloured, row, C6), rows[row].coloured);
        // Rows count from 1: the first is odd.
        EXPECT_EQ(centre(alternating, row, C6),
                  rgbOf(row % 2 == 0 ? kOddRowBackground : kEvenRowBackground));
    }
    for (const QImage* image : {&coloured, &alternating}) {
        EXPECT_EQ(centre(*image, 0, C5), rgbOf(kSelectedBackground));
        EXPECT_EQ(centre(*image, 1, C5), centre(*image, 1, C6));
    }

    // The selection moves with the current cell.
    view.setCurrentIndex(model.index(4, C6));
    const QImage moved = grab();
    EXPECT_EQ(centre(moved, 4, C6), rgbOf(kSelectedBackground));
    EXPECT_EQ(centre(moved, 0, C5), rgbOf(kOddRowBackground));
}

TEST_F(CallListViewTest, CallTypeCellShowsTheIconOfARecordingAndTheTextOfACall)
{
    const QString playing = QStringLiteral("2024031410000400000004");
    CallRecordRow call = record(1);
    CallRecordRow voice = record(2, QStringLiteral("7"));
    voice.c9 = QStringLiteral("2024031410000200000002");
    CallRecordRow notVoice = record(3, QStringLiteral("0"));
    notVoice.c9 = QStringLiteral("2024031410000300000003");
    notVoice.c11 = false;
    CallRecordRow loaded = record(4, QStringLiteral("8"));
    loaded.c9 = playing;
    for (const CallRecordRow& row : {call, voice, notVoice, loaded})
        put(row);
    open();
    view.setCurrentIndex(model.index(0, C1));
    view.setPlayingRecordingId(playing);
    // A wide call-type column, so that right-aligned text leaves its left half empty.
    CallListDisplay display;
    display.widths[C8] = 40;
    view.applyDisplay(display);

    const RowIcons& icons = view.delegate().icons();
    const QPoint middle(RowIcons::kWidth / 2, RowIcons::kHeight / 2);
    const auto iconColour = [&](RowIcon icon) {
        return icons.picture(icon).pixelColor(middle).rgb();
    };
    const QRgb voiceColour = iconColour(RowIcon::Voice);
    const QRgb notVoiceColour = iconColour(RowIcon::NotVoice);
    const QRgb playingColour = iconColour(RowIcon::Playing);
    EXPECT_NE(voiceColour, notVoiceColour);
    EXPECT_NE(voiceColour, playingColour);
    EXPECT_NE(notVoiceColour, playingColour);
    EXPECT_NE(icons.picture(RowIcon::Voice), icons.picture(RowIcon::NotVoice));
    EXPECT_NE(icons.picture(RowIcon::Voice), icons.picture(RowIcon::Playing));
    EXPECT_NE(icons.picture(RowIcon::NotVoice), icons.picture(RowIcon::Playing));
    EXPECT_TRUE(icons.picture(RowIcon::None).isNull());

    QImage image = grab();
    EXPECT_EQ(centre(image, 1, C8), voiceColour);
    EXPECT_EQ(centre(image, 2, C8), notVoiceColour);
    EXPECT_EQ(centre(image, 3, C8), playingColour);

    // The call shows its text, right-aligned: ink in the right half of the cell only.
    const QRect text = cell(0, C8);
    const QRgb background = centre(image, 0, C6);
    int leftInk = 0;
    int rightInk = 0;
    for (int x = text.left(); x <= text.right(); ++x) {
        for (int y = text.top(); y <= text.bottom(); ++y) {
            if ((image.pixel(x, y) | 0xFF000000u) != background)
                (x < text.center().x() ? leftInk : rightInk)++;
        }
    }
    EXPECT_EQ(leftInk, 0);
    EXPECT_GT(rightInk, 0);
    for (QRgb colour : {voiceColour, notVoiceColour, playingColour})
        EXPECT_NE(centre(image, 0, C8), colour);

    // Playback ended: the loaded row's own icon returns.
    view.setPlayingRecordingId(QString());
    image = grab();
    EXPECT_EQ(centre(image, 3, C8), voiceColour);
    EXPECT_EQ(centre(image, 2, C8), notVoiceColour);
}

TEST_F(CallListViewTest, ThePictureOfARowSaysWhatItIsAndTheLegendShowsTheColourSets)
{
    const QString playing = QStringLiteral("2024031410000300000003");
    CallRecordRow call = record(1);
    CallRecordRow voice = record(2, QStringLiteral("7"));
    voice.c9 = QStringLiteral("2024031410000200000002");
    CallRecordRow loaded = record(3, QStringLiteral("0"));
    loaded.c9 = playing;
    for (const CallRecordRow& row : {call, voice, loaded})
        put(row);
    open();
    view.setPlayingRecordingId(playing);
    CallListDisplay display;
    view.applyDisplay(display);
    const CallListDelegate& look = view.delegate();
    EXPECT_TRUE(look.pictureHint(model.index(0, C8)).isEmpty()) << "a call shows its text";
    EXPECT_TRUE(look.pictureHint(model.index(1, C1)).isEmpty()) << "only the picture's cell";
    EXPECT_EQ(look.pictureHint(model.index(1, C8)),
              QStringLiteral("Înregistrare voce: dublu clic pentru redare"));
    EXPECT_EQ(look.pictureHint(model.index(2, C8)), QStringLiteral("Se redă această înregistrare"));
    // Once the texts are applied, in the interface language.
    display.hintTexts.insert(rowIconHintId(RowIcon::Voice),
                             QStringLiteral("Voice recording: double-click to play"));
    view.applyDisplay(display);
    EXPECT_EQ(view.delegate().pictureHint(model.index(1, C8)),
              QStringLiteral("Voice recording: double-click to play"));

    display.colourSets.set(3).background = DesignColour{0x0000FF}; // red, 0x00BBGGRR
    display.hintTexts.insert(QStringLiteral("ID0061"), QStringLiteral("Outgoing calls"));
    ColourLegend legend;
    legend.showSets(display);
    const struct
    {
        const char* name;
        int set;
        QString caption;
    } rows[] = {{"recordings", 1, QStringLiteral("Înregistrări fără date de apel")},
                {"incoming", 2, QStringLiteral("Apeluri intrare")},
                {"outgoing, looked up", 3, QStringLiteral("Outgoing calls")},
                {"internal", 4, QStringLiteral("Apeluri interne")}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QLabel* sample = legend.Sample.at(size_t(r.set - 1));
        EXPECT_EQ(sample->text(), r.caption);
        EXPECT_EQ(sample->accessibleName(), r.caption);
        EXPECT_EQ(sample->palette().color(QPalette::Window),
                  resolveDesignColour(display.colourSets.set(r.set).background, sample->palette()));
    }
    EXPECT_EQ(legend.Sample[2]->palette().color(QPalette::Window), QColor(Qt::red));
}

TEST_F(CallListViewTest, NewRowsTakeTheOperatorAlongOnlyFromTheLastRow)
{
    for (int n = 1; n <= 30; ++n)
        put(record(n));
    // Rows the grid reads itself as it scrolls are no arrivals: the current row stays.
    ASSERT_TRUE(model.openMonitor(QString()));
    ASSERT_EQ(model.rowCount(), 8);
    view.setCurrentIndex(model.index(7, C1));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(currentCnp(), record(8).cnp);
    view.moveToLastRow();
    view.resize(1600, 200);
    QScrollBar* scroll = view.verticalScrollBar();
    ASSERT_EQ(currentCnp(), record(30).cnp);
    ASSERT_GT(scroll->maximum(), 0);

    // On the last row: the new last row becomes current and is scrolled to.
    put(record(31));
    EXPECT_EQ(currentCnp(), record(31).cnp);
    EXPECT_EQ(view.currentIndex().row(), model.rowCount() - 1);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    // Elsewhere: the operator's row stays current and nothing scrolls.
    view.setCurrentIndex(model.index(5, C3));
    view.scrollTo(view.currentIndex(), QAbstractItemView::PositionAtTop);
    const int scrolled = scroll->value();
    put(record(32));
    put(record(33));
    EXPECT_EQ(currentCnp(), record(6).cnp);
    EXPECT_EQ(view.currentIndex().column(), int(C3));
    EXPECT_EQ(scroll->value(), scrolled);
    EXPECT_EQ(model.rowCount(), 33);

    // A trim keeps the current row while it exists.
    connections.main.exec(QStringLiteral("DELETE FROM \"Records\" WHERE CNP <= ?"),
                          {record(3).cnp});
    model.refresh();
    EXPECT_EQ(currentCnp(), record(6).cnp);
    EXPECT_EQ(view.currentIndex().row(), 2);

    // A changed row is no new row.
    view.moveToLastRow();
    CallRecordRow updated = record(20);
    updated.c7 = QStringLiteral("00:00:30");
    put(updated);
    EXPECT_EQ(currentCnp(), record(33).cnp);

    // Without a current row the new last row becomes current.
    view.setCurrentIndex(QModelIndex());
    put(record(34));
    EXPECT_EQ(currentCnp(), record(34).cnp);
}

TEST_F(CallListViewTest, DateTitleSortsDescendingThenAscendingWithinTheExtension)
{
    for (int n = 1; n <= 12; ++n)
        put(record(n, QStringLiteral("1"),
                   n % 3 == 0 ? QStringLiteral("202") : QStringLiteral("201")));
    open(QStringLiteral("201"));
    QHeaderView* header = view.horizontalHeader();
    const auto clickTitle = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const struct
    {
        const char* name;
        bool ascending;
    } clicks[] = {{"first click", false}, {"second click", true}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        clickTitle(C1);
        ASSERT_EQ(model.rowCount(), 8);
        for (int i = 0; i < model.rowCount(); ++i)
            EXPECT_EQ(model.rowAt(i).c3, QStringLiteral("201"));
        for (int i = 1; i < model.rowCount(); ++i)
            EXPECT_EQ(model.rowAt(i - 1).cnp < model.rowAt(i).cnp, c.ascending);
        EXPECT_EQ(view.currentIndex().row(), model.rowCount() - 1);
        EXPECT_EQ(currentCnp(), c.ascending ? record(11).cnp : record(1).cnp);
    }
}

TEST_F(CallListViewTest, DoubleClickOnTheCallTypeAndThePopupMenu)
{
    put(record(1));
    put(record(2));
    open();
    QSignalSpy doubleClicked(&view, &CallListView::recordingCellDoubleClicked);
    for (int column = C1; column < kShownCount; ++column) {
        SCOPED_TRACE(fieldName(column).toStdString());
        // A double-click as the window system delivers it: press, release, double-click.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell(0, column).center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell(0, column).center());
        EXPECT_EQ(doubleClicked.count(), column == C8 ? 1 : 0);
        doubleClicked.clear();
    }

    QAction play(QStringLiteral("Redare"));
    QAction stop(QStringLiteral("Stop"));
    QAction monitor(QStringLiteral("Monitor"));
    view.setPopupActions({&play, &stop, &monitor});
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell(1, C3).center(),
                            view.viewport()->mapToGlobal(cell(1, C3).center()));
    QCoreApplication::sendEvent(view.viewport(), &event);
    ASSERT_TRUE(view.popupMenu()->isVisible());
    EXPECT_EQ(view.popupMenu()->actions(), (QList<QAction*>{&play, &stop, &monitor}));
    view.popupMenu()->hide();
    // A second list replaces the first.
    view.setPopupActions({&monitor, &play});
    EXPECT_EQ(view.popupMenu()->actions(), (QList<QAction*>{&monitor, &play}));
}

TEST_F(CallListViewTest, FilterResultShowsItsLastRowAndScrollsReadingOnlyThePagesShown)
{
    // A day archive of many pages of rows, collected by the filter.
    const int n = 40 * ResultPages::kPageRows;
    const QDate day(2024, 3, 14);
    writer.beginBatch();
    for (int i = 0; i < n; ++i) {
        writer.beginItem();
        CallRecordRow row = record(i);
        row.c2 = QTime(0, 0).addSecs((i * 7919) % 86400);
        row.c3 = QString::number(100 + i % 50);
        writer.putInDayArchive(day, row);
        writer.finish();
    }
    ASSERT_TRUE(writer.endBatch().empty());
    ArchiveFilter filter(connections.raport, paths, events, clock);
    FilterCriteria criteria;
    criteria.S = criteria.E = day;
    ASSERT_TRUE(filter.start(criteria, false));
    filter.runToEnd();

    ASSERT_TRUE(model.openFilter(connections.raport));
    view.moveToLastRow();
    grab();
    ASSERT_EQ(model.rowCount(), n);
    EXPECT_EQ(view.currentIndex().row(), n - 1);
    int latest = 0;
    for (int i = 0; i < n; ++i)
        latest = std::max(latest, (i * 7919) % 86400);
    EXPECT_EQ(view.currentRecord()->c2, QTime(0, 0).addSecs(latest));
    // The rows shown and the current one: a page or two, not the rows above them.
    EXPECT_LE(model.filterPagesRead(), 2);

    // Scrolling to the middle reads the pages shown there.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    grab();
    EXPECT_LE(model.filterPagesRead(), 4);

    // A title click sorts the result ascending and moves to its last row.
    QHeaderView* header = view.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(C3) + 4, header->height() / 2));
    EXPECT_TRUE(model.isFilterView());
    EXPECT_TRUE(model.order().ascending);
    EXPECT_EQ(view.currentIndex().row(), n - 1);
    EXPECT_EQ(view.currentRecord()->c3, QStringLiteral("149"));
    EXPECT_LE(model.filterPagesRead(), 2);
}

} // namespace
